#include "views/hud/FloatingHUDPanel.h"

#include "views/hud/FloatingHUDContentView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

FloatingHUDPanel::FloatingHUDPanel(MetricsStore& store, bool translucent, std::function<void()> onClose)
    : QWidget(
        nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_content(new FloatingHUDContentView(store, std::move(onClose), this))
{
    setWindowTitle(QStringLiteral("Mireval HUD"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setFocusPolicy(Qt::NoFocus);
    const QSize size = m_content->sizeHint();
    m_content->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);
}

void FloatingHUDPanel::setClickThrough(bool on)
{
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowTransparentForInput, on);
    if (flags == windowFlags())
        return;
    // Changing the widget's flags would rebuild the native window (and hide it); the window
    // takes the input flag in place, and the widget keeps the same flags for its next creation.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

void FloatingHUDPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle(); window != nullptr && !m_inputPendingAfterMap) {
        window->installEventFilter(this);
        m_inputPendingAfterMap = true;
    }
}

bool FloatingHUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Some window managers (openbox) copy a window's input region onto their frame only when it
    // changes after they took the window on, and take it on anew at every show; so a window that
    // lets clicks through says so again once it is on screen.
    auto* window = qobject_cast<QWindow*>(watched);
    if (window != nullptr && event->type() == QEvent::Expose && window->isExposed()
        && m_inputPendingAfterMap) {
        m_inputPendingAfterMap = false;
        window->removeEventFilter(this);
        if (isClickThrough()) {
            window->setFlags(windowFlags() & ~Qt::WindowTransparentForInput);
            window->setFlags(windowFlags());
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FloatingHUDPanel::isClickThrough() const
{
    return windowFlags().testFlag(Qt::WindowTransparentForInput);
}

void FloatingHUDPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_grabOffset = event->globalPosition().toPoint() - pos();
    event->accept();
}

void FloatingHUDPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    move(event->globalPosition().toPoint() - m_grabOffset);
}

void FloatingHUDPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    move(event->globalPosition().toPoint() - m_grabOffset);
    if (m_onDragEnded)
        m_onDragEnded(frameGeometry());
}
