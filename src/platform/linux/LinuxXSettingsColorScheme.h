#pragma once

#include "platform/DesktopColorScheme.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

struct xcb_connection_t;

// The desktop theme's light or dark as the desktop's XSETTINGS manager (mate-settings-daemon,
// xfsettingsd, gsd-xsettings, xsettingsd) publishes it (see XSettingsBlob::themePreference), for
// desktops whose settings portal states no colour scheme. Followed live: the manager's
// _XSETTINGS_SETTINGS property is read again when it changes, a manager that goes leaves no
// preference, and one that comes later (announced by its MANAGER message on the root window) is
// taken up. A blob that cannot be read changes nothing. Without X11 or a manager the preference is
// none. Main thread only; create after the application object.
class LinuxXSettingsColorScheme final : public DesktopColorScheme, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit LinuxXSettingsColorScheme(QObject* parent = nullptr);
    ~LinuxXSettingsColorScheme() override;

    Preference preference() const override { return m_preference; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Finds the selection's owner and follows its window.
    void followManager();
    void read();
    void apply(Preference preference);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_selection = 0;
    std::uint32_t m_settingsAtom = 0;
    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_manager = 0;
    Preference m_preference = Preference::none;
};
