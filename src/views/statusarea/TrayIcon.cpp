#include "views/statusarea/TrayIcon.h"

#include "platform/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The panel is read a few times after the icon is shown: hosts place a new icon a moment later.
constexpr int panelReads = 3;
constexpr int panelReadInterval = 700; // ms

} // namespace

TrayIcon::TrayIcon(QString autosaveName, const DesktopColorScheme& colorScheme, QObject* parent)
    : StatusItem(parent)
    , m_autosaveName(std::move(autosaveName))
    , m_colorScheme(colorScheme)
{
    setObjectName(m_autosaveName);
    m_icon.setObjectName(m_autosaveName);
    m_readTimer.setInterval(panelReadInterval);
    connect(&m_readTimer, &QTimer::timeout, this, [this] {
        if (--m_readsLeft <= 0)
            m_readTimer.stop();
        readPanel();
    });
    connect(&colorScheme, &DesktopColorScheme::preferenceChanged, this, [this] {
        // Without a reading of the panel the preference decides; either way look again.
        if (!m_panelDark)
            emit appearanceChanged();
        checkPanel();
    });
    const auto screensChanged = [this] { checkPanel(); };
    connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
}

TrayIcon::~TrayIcon()
{
    m_icon.hide();
}

void TrayIcon::setToolTip(const QString& text)
{
    if (text != m_icon.toolTip())
        m_icon.setToolTip(text);
}

bool TrayIcon::isDarkMenuBar() const
{
    if (m_panelDark)
        return *m_panelDark;
    return m_colorScheme.preference() != DesktopColorScheme::Preference::light;
}

void TrayIcon::hideIcon()
{
    m_readTimer.stop();
    m_icon.hide();
}

void TrayIcon::checkPanel()
{
    if (!m_icon.isVisible())
        return;
    m_readsLeft = panelReads;
    m_readTimer.start();
}

void TrayIcon::reportActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit clicked(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)
                ? StatusItemClick::controlLeft
                : StatusItemClick::left);
        break;
    case QSystemTrayIcon::Context:
        emit clicked(StatusItemClick::right);
        break;
    case QSystemTrayIcon::DoubleClick:
        // A quick second press comes as a double click on top of the single presses; only the
        // single presses count.
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
