#include "views/statusarea/TrayIcon.h"

#include "platform/DesktopColorScheme.h"

#include <QGuiApplication>
#include <QScreen>

TrayIcon::TrayIcon(const DesktopColorScheme& colorScheme, QObject* parent)
    : StatusItem(parent)
{
    connect(&colorScheme, &DesktopColorScheme::preferenceChanged, this, [this] {
        // Without a reading of the panel the preference decides; either way look again.
        if (!knowsPanel())
            emit appearanceChanged();
        checkPanel();
    });
    const auto screensChanged = [this] { checkPanel(); };
    connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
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
