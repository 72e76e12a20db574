#include "views/dashboard/LocalKeyMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

LocalKeyMonitor::LocalKeyMonitor(int key, std::function<void()> handler)
    : m_key(key)
    , m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

LocalKeyMonitor::~LocalKeyMonitor()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool LocalKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != m_key)
        return QObject::eventFilter(watched, event);
    // A shortcut bound to the key would fire before the press is delivered; claiming the
    // override turns it into a plain press, which is taken here.
    event->accept();
    if (type == QEvent::KeyPress && m_handler)
        m_handler();
    return true;
}
