#pragma once

#include "views/preferences/PrefsTabPage.h"

class AppSettings;
class LaunchAtLoginManager;
class PreferencesView;
class PrefsToggleRow;

// The general tab: the dashboard's card style, the appearance, starting at login, the task-bar
// presence, the units and the optional dashboard cards. Every control writes its setting at once;
// the login switch asks the login-item manager and shows what it then reports. Main thread only.
class GeneralTab final : public PrefsTabPage {
    Q_OBJECT

public:
    // `settings` and `launchAtLogin` must outlive the tab; `view` makes the building blocks.
    GeneralTab(PreferencesView& view, AppSettings& settings, LaunchAtLoginManager& launchAtLogin,
        QWidget* parent = nullptr);

    // The login row's subtitle: the manager's message, else the row's own text.
    static QString loginSubtitle(const std::optional<QString>& statusMessage);

    PrefsToggleRow& loginRow() const { return *m_loginRow; }
    PrefsToggleRow& dockRow() const { return *m_dockRow; }

private:
    QWidget* styleCard();
    QWidget* systemCard();
    QWidget* unitsCard();
    QWidget* cardsCard();

    PreferencesView& m_view;
    AppSettings& m_settings;
    LaunchAtLoginManager& m_launchAtLogin;
    PrefsToggleRow* m_loginRow = nullptr;
    PrefsToggleRow* m_dockRow = nullptr;
};
