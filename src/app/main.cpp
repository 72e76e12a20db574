#include "app/AppDelegate.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// Whether the platform was chosen on the command line or in the environment.
bool platformChosen(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (!platformChosen(argc, argv)) {
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (!x11 && !wayland) {
            std::fputs(
                "mireval: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); it lives in "
                "the desktop's status area and cannot start without one.\n",
                stderr);
            return 1;
        }
        // Wayland lets no program place its windows or keep them on top; under XWayland both
        // work. Wayland itself stays the fallback where XWayland is missing.
        if (wayland)
            qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mireval"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mireval"));
    QApplication::setDesktopFileName(QStringLiteral(MIREVAL_APP_ID));
    // The program lives in the status area; closing any of its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QMetaObject::invokeMethod(&delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
    return QApplication::exec();
}
