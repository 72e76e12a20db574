#pragma once

#include <QObject>
#include <QString>

#include <optional>

class InstalledCopy;

// Starts the program at login through an XDG autostart entry, and tells the preferences window
// the switch state and a short status text. Only an installed copy can be started at login.
// Main thread only. Both values are announced on every assignment, also of an equal value.
class LaunchAtLoginManager final : public QObject {
    Q_OBJECT

public:
    // `autostartDirectory` is where the desktop session looks for entries to start at login.
    // `installedCopy` must outlive the manager. Reads the current state at once.
    explicit LaunchAtLoginManager(const InstalledCopy& installedCopy,
        QString autostartDirectory = defaultAutostartDirectory(), QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is not set to an absolute path.
    static QString defaultAutostartDirectory();

    bool isEnabled() const { return m_isEnabled; }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }

    // Reads whether the entry is in place into the two values.
    void refresh();
    // Puts the entry in place or removes it; a failure ends up in the status text.
    void setEnabled(bool enabled);

signals:
    void isEnabledChanged(bool isEnabled);
    void statusMessageChanged(const std::optional<QString>& statusMessage);

private:
    QString entryPath() const;
    bool isRegistered() const;
    // Nothing on success, else what went wrong.
    std::optional<QString> registerEntry();
    std::optional<QString> unregisterEntry();
    void assignEnabled(bool enabled);
    void assignStatusMessage(std::optional<QString> message);

    const InstalledCopy& m_installedCopy;
    QString m_autostartDirectory;
    bool m_isEnabled = false;
    std::optional<QString> m_statusMessage;
};
