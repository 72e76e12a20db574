#include "views/dashboard/PanelKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool isPanelKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Space || key == Qt::Key_Return
        || key == Qt::Key_Enter;
}

} // namespace

PanelKeyboard::PanelKeyboard(QWidget& panel)
    : m_panel(panel)
{
    QCoreApplication::instance()->installEventFilter(this);
}

PanelKeyboard::~PanelKeyboard()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PanelKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_panel.isVisible())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys reach a window's widgets after the window itself: they are looked at there.
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!isPanelKey(key->key()) || widget == nullptr || QApplication::activePopupWidget() != nullptr)
        return QObject::eventFilter(watched, event);
    // Only from the windows that never take the keyboard (the strip the panel opened from):
    // within the panel Qt moves the focus and the controls press themselves, and any other
    // window (a menu, the preferences window) keeps its keys.
    const QWidget* window = widget->window();
    if (window == &m_panel
        || !(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
            || window->testAttribute(Qt::WA_X11DoNotAcceptFocus)))
        return QObject::eventFilter(watched, event);
    QWidget* target = m_panel.focusWidget() != nullptr ? m_panel.focusWidget() : &m_panel;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
        static_cast<ushort>(key->count()));
    QCoreApplication::sendEvent(target, &copy);
    return true;
}
