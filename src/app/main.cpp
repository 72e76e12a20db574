#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "models/AppSettings.h"
#include "platform/linux/FileKeyValueStore.h"
#include "platform/linux/LinuxBuses.h"
#include "platform/linux/X11Session.h"
#include "views/theme/ApplicationIcon.h"

#include <QApplication>
#include <QThreadPool>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Answered before a display or a bus is touched, so they work anywhere.
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.request() != CommandLine::Request::run) {
        std::fputs(commandLine.answer().c_str(), commandLine.exitStatus() == 0 ? stdout : stderr);
        return commandLine.exitStatus();
    }

    // The window system is X11 (under Wayland, XWayland): Wayland lets no program place its windows
    // or keep them on top. QT_QPA_PLATFORM in the environment is the session's default for every Qt
    // program, not a choice made for this one, so only -platform on the command line overrides it.
    // The environment is left as it is for the programs started from here.
    std::vector<char*> qtArguments(argv, argv + argc);
    if (!commandLine.choosesPlatform() || commandLine.platformName() == "xcb") {
        const std::string display
            = commandLine.display().value_or(qEnvironmentVariable("DISPLAY").toStdString());
        // Qt would abort on each of these: say what is missing instead.
        if (display.empty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fputs("mireval: this Wayland session has no X display (DISPLAY is not set); mireval needs "
                       "one, so start it where XWayland runs.\n",
                stderr);
            return 1;
        }
        if (display.empty()) {
            std::fputs(
                "mireval: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); it lives in "
                "the desktop's status area and cannot start without one.\n",
                stderr);
            return 1;
        }
        if (!X11Session::isReachable(display)) {
            std::fprintf(stderr,
                "mireval: the X display %s cannot be reached (its server is gone or refuses this user); "
                "mireval needs one to start.\n",
                QString::fromStdString(display).toUtf8().toPercentEncoding(" :.,/@_-").constData());
            return 1;
        }
        static char platformOption[] = "-platform";
        static char xcb[] = "xcb";
        if (!commandLine.choosesPlatform())
            qtArguments.insert(qtArguments.begin() + 1, {platformOption, xcb});
    }
    qtArguments.push_back(nullptr);
    int qtArgumentCount = static_cast<int>(qtArguments.size()) - 1;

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
    QApplication app(qtArgumentCount, qtArguments.data());
    if (!userChoseTransfer)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setApplicationName(QStringLiteral("mireval"));
    // No display name: on X11 Qt would append it to every window title ("… — Mireval"), and the
    // windows name the program in their titles themselves.
    QApplication::setDesktopFileName(QStringLiteral(MIREVAL_APP_ID));
    ApplicationIcon::install();
    // The program lives in the status area; closing any of its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's raster engine cuts every fill of more than a few dozen lines into pieces for the global
    // pool and waits for them: a tick of the dashboard woke up to eight threads for fills of a few
    // microseconds each. One thread does them in turn, at a fraction of the wake-ups. Nothing of
    // the program's own runs there.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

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
