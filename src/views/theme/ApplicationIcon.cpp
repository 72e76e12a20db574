#include "views/theme/ApplicationIcon.h"

#include <QGuiApplication>

// Resources of a static library are linked in only when something names their initialiser,
// which has to happen outside any namespace.
static void initApplicationIconResources()
{
    Q_INIT_RESOURCE(ApplicationIcon);
}

QIcon ApplicationIcon::icon()
{
    initApplicationIconResources();
    return QIcon::fromTheme(
        QStringLiteral(MIREVAL_APP_ID), QIcon(QStringLiteral(":/mireval/icon/" MIREVAL_APP_ID ".svg")));
}

void ApplicationIcon::install()
{
    QGuiApplication::setWindowIcon(icon());
}
