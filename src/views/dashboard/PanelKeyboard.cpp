#include "views/dashboard/PanelKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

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
    if (!isPanelKey(key->key()))
        return QObject::eventFilter(watched, event);
    // Delivered within the panel already: Qt moves the focus and the control presses itself.
    const auto* widget = qobject_cast<QWidget*>(watched);
    const auto* window = qobject_cast<QWindow*>(watched);
    if ((widget != nullptr && widget->window() == &m_panel)
        || (window != nullptr && window == m_panel.windowHandle()))
        return QObject::eventFilter(watched, event);
    // Another window of the program that the user works in keeps its keys.
    const QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != &m_panel && active->isVisible()
        && !active->testAttribute(Qt::WA_X11DoNotAcceptFocus)
        && !active->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        return QObject::eventFilter(watched, event);
    if (widget == nullptr && window == nullptr)
        return QObject::eventFilter(watched, event);
    QWidget* target = m_panel.focusWidget() != nullptr ? m_panel.focusWidget() : &m_panel;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
        static_cast<ushort>(key->count()));
    QCoreApplication::sendEvent(target, &copy);
    return true;
}
