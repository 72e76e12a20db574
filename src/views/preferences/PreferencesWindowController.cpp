#include "views/preferences/PreferencesWindowController.h"

#include "platform/DesktopWindows.h"
#include "views/preferences/PreferencesView.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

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

PreferencesWindowController::~PreferencesWindowController() = default;

int PreferencesWindowController::contentHeightFor(std::optional<int> visibleHeight)
{
    if (!visibleHeight)
        return tallestHeight;
    return std::clamp(*visibleHeight - 40, minimumHeight, tallestHeight);
}

void PreferencesWindowController::show()
{
    m_launchAtLogin.refresh();
    if (m_window) {
        m_desktops.moveToCurrentDesktop(m_window->winId());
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
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> workArea
        = screen != nullptr ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    const QSize size(
        contentWidth, contentHeightFor(workArea ? std::optional<int>(workArea->height()) : std::nullopt));
    m_window->resize(size);
    m_window->setMinimumSize(minimumWidth, minimumHeight);
    if (workArea)
        m_window->move(workArea->center() - QPoint(size.width() / 2, size.height() / 2));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
