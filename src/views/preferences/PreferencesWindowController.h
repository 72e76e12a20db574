#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "engine/LaunchAtLoginManager.h"
#include "models/ProductPage.h"

class DesktopWindows;
class InstalledCopy;
class MetricsStore;
class PreferencesView;

// Owns the preferences window: built on the first show(), raised on the later ones, and kept
// when the user closes it, with its size, place and selected tab. Also owns the login-item
// state the window shows, read again at every show(). Main thread only.
class PreferencesWindowController final : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 860;
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 680;
    static constexpr int tallestHeight = 790;

    // Builds nothing visible. `store`, `desktops` and `installedCopy` must outlive the controller;
    // the window's footer offers `productPage`.
    PreferencesWindowController(MetricsStore& store, DesktopWindows& desktops,
        const InstalledCopy& installedCopy, ProductPage productPage,
        QString autostartDirectory = LaunchAtLoginManager::defaultAutostartDirectory(),
        std::function<void(const QUrl&)> openUrl = {}, QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    // Reads the login-item state; then builds, centres in the work area and shows the window, or
    // brings the one there is onto the current desktop and to the front, as the user left it.
    // Escape and Ctrl+W close the window.
    void show();

    // The window, once built.
    PreferencesView* window() const { return m_window.get(); }
    LaunchAtLoginManager& launchAtLogin() { return m_launchAtLogin; }

    // Room the window manager's title bar and borders take around the content, at most.
    static constexpr QSize frameAllowance {16, 40};
    struct WindowSize {
        QSize size;
        QSize minimum;
        friend bool operator==(const WindowSize&, const WindowSize&) = default;
    };
    // The first window's content size and its minimum for a screen whose work area is `visible`:
    // with its frame never more than the work area (on a small screen the minimum shrinks too,
    // and the content scrolls).
    static WindowSize windowSizeFor(std::optional<QSize> visible);

private:
    std::unique_ptr<PreferencesView> m_window;
    MetricsStore& m_store;
    DesktopWindows& m_desktops;
    LaunchAtLoginManager m_launchAtLogin;
    ProductPage m_productPage;
    std::function<void(const QUrl&)> m_openUrl;
};
