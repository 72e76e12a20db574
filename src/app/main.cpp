#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "models/AppSettings.h"
#include "platform/linux/FileKeyValueStore.h"
#include "platform/linux/LinuxBuses.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Answered before a display or a bus is touched, so they work anywhere.
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.request() != CommandLine::Request::run) {
        std::fputs(commandLine.answer().c_str(), commandLine.exitStatus() == 0 ? stdout : stderr);
        return commandLine.exitStatus();
    }

    if (!commandLine.choosesPlatform() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        // Qt would abort on either: say what is missing instead.
        if (!x11 && wayland) {
            std::fputs("mireval: this Wayland session has no X display (DISPLAY is not set); mireval needs "
                       "one, so start it where XWayland runs.\n",
                stderr);
            return 1;
        }
        if (!x11) {
            std::fputs(
                "mireval: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); it lives in "
                "the desktop's status area and cannot start without one.\n",
                stderr);
            return 1;
        }
        // Wayland lets no program place its windows or keep them on top; under XWayland both
        // work. Wayland itself stays the fallback where the X display cannot be reached.
        if (wayland)
            qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }

    // Before any D-Bus client, Qt's own included, can wait on a bus that never answers.
    LinuxBuses::screenBeforeStart();

    // Under X, a window painted through shared memory waits for the server before every paint
    // that overlaps the last one: on each tick the strip would block on a round trip and wake a
    // second thread for the answer. Its few kilobytes go through the socket instead. Only this
    // process's connection is meant, so programs started from here do not inherit the setting;
    // one the user made is kept.
    const bool userChoseTransfer = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!userChoseTransfer)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (!userChoseTransfer)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("mireval"));
    // No display name: on X11 Qt would append it to every window title ("… — Mireval"), and the
    // windows name the program in their titles themselves.
    QApplication::setDesktopFileName(QStringLiteral(MIREVAL_APP_ID));
    // The program lives in the status area; closing any of its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // From here on SIGTERM, SIGINT and SIGHUP quit through the event loop, like the menu's quit.
    const TerminationSignals terminationSignals;

    SingleInstance instance(LinuxBuses::instance().session(), SingleInstance::defaultLockFile());
    if (!instance.acquire()) {
        std::fputs("mireval: already running; this copy ends.\n", stderr);
        return 0;
    }
    // Only the one running copy may clear what interrupted saves left behind.
    if (instance.isExclusive())
        FileKeyValueStore().removeStaleTemporaries(AppSettings::storageKey());

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QObject::connect(
        &instance, &SingleInstance::anotherInstanceStarted, &delegate, &AppDelegate::anotherInstanceStarted);
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
    return QApplication::exec();
}
