/*
 * Opens the preferences as a single window, made on the first show() and reused by later calls.
 * Closing only hides it, so it comes back with the tab that was selected. Its size is fitted to
 * the primary screen's work area once, at creation.
 */
#include "views/preferences/PreferencesWindowController.h"

#include "platform/DesktopWindows.h"
#include "views/preferences/PreferencesView.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

// An empty openUrl falls back to the desktop's browser, so the view is given a callable one.
PreferencesWindowController::PreferencesWindowController(MetricsStore& store, DesktopWindows& desktops,
    const InstalledCopy& installedCopy, ProductPage productPage, QString autostartDirectory,
    std::function<void(const QUrl&)> openUrl, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_desktops(desktops)
    , m_launchAtLogin(installedCopy, std::move(autostartDirectory))
    , m_productPage(std::move(productPage))
    , m_openUrl(openUrl ? std::move(openUrl) : PreferencesView::defaultOpenUrl())
{
}

// Defined here, where PreferencesView is complete, as deleting the window requires.
PreferencesWindowController::~PreferencesWindowController() = default;

PreferencesWindowController::WindowSize PreferencesWindowController::windowSizeFor(
    std::optional<QSize> visible)
{
    if (!visible)
        return {QSize(contentWidth, tallestHeight), QSize(minimumWidth, minimumHeight)};
    // A work area 30 shorter than the frame allowance gives a room of 0, not -30.
    const QSize room = (*visible - frameAllowance).expandedTo(QSize(0, 0));
    // The minimum shrinks with the room, so it cannot force the window past the screen.
    const QSize minimum = QSize(minimumWidth, minimumHeight).boundedTo(room);
    return {QSize(std::min(contentWidth, room.width()),
                std::clamp(room.height(), minimum.height(), tallestHeight)),
        minimum};
}

void PreferencesWindowController::show()
{
    m_launchAtLogin.refresh();
    if (m_window) {
        m_desktops.moveToCurrentDesktop(m_window->winId());
        // show() alone would leave a minimised window minimised.
        if (m_window->isMinimized())
            m_window->showNormal();
        else
            m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }

    m_window = std::make_unique<PreferencesView>(m_store, m_launchAtLogin, m_productPage, m_openUrl);
    m_window->setWindowFlag(Qt::Window);
    m_window->setWindowTitle(QStringLiteral("Mireval 偏好设置"));
    // Closing this window must not end the application when no other window is open.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, m_window.get());
        connect(shortcut, &QShortcut::activated, m_window.get(), &QWidget::close);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> workArea
        = screen != nullptr ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    const WindowSize size = windowSizeFor(workArea ? std::optional<QSize>(workArea->size()) : std::nullopt);
    // This must precede resize(), which would otherwise be held to the view's own 760 by 640.
    m_window->setMinimumSize(size.minimum);
    m_window->resize(size.size);
    if (workArea) {
        // The frame, title bar included, centred in the work area and never above its top.
        const QSize outer = size.size + frameAllowance;
        // A work area starting at 30 and 1000 high puts an 800-high frame at 30 + 100 = 130.
        m_window->move(workArea->left() + std::max(0, (workArea->width() - outer.width()) / 2),
            workArea->top() + std::max(0, (workArea->height() - outer.height()) / 2));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
