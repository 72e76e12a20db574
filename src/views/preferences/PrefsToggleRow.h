#pragma once

#include <QWidget>

class PrefsSwitch;
class PrefsText;

// A setting switched on or off: its title and a subtitle at the left, a small switch at the
// right. The switch shows what setOn() last gave it; the user's toggle is announced by toggled().
class PrefsToggleRow final : public QWidget {
    Q_OBJECT

public:
    PrefsToggleRow(const QString& title, const QString& subtitle, bool isOn, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    PrefsSwitch& switchButton() const { return *m_switch; }

signals:
    // The user switched it; `on` is the new state.
    void toggled(bool on);

private:
    PrefsSwitch* m_switch;
    PrefsText* m_subtitle;
};
