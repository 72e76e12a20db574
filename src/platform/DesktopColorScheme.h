#pragma once

#include <QObject>

// The desktop's light or dark preference, as far as the desktop states one.
class DesktopColorScheme : public QObject {
    Q_OBJECT

public:
    enum class Preference { none, dark, light };

    ~DesktopColorScheme() override = default;

    // What was last heard from the desktop; never waits for it.
    virtual Preference preference() const = 0;

signals:
    // Emitted on the main thread when the desktop states a different preference.
    void preferenceChanged();

protected:
    explicit DesktopColorScheme(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
