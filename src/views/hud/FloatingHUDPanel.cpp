#include "views/hud/FloatingHUDPanel.h"

#include "views/hud/FloatingHUDContentView.h"

#include <QMouseEvent>
#include <QWindow>

FloatingHUDPanel::FloatingHUDPanel(MetricsStore& store, bool translucent, std::function<void()> onClose)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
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
