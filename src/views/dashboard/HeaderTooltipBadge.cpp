/*
 * Draws a label that fades and grows in and out at a point its owner sets. setText decides whether
 * it is there and what it says, place gives its bottom right corner, and a change of either leads
 * to relayout, which fits the widget around the badge and its shadow. m_progress drives opacity
 * and scale. The widget stays visible until a fade out has ended, so m_present, not visibility,
 * tells whether the badge counts as shown.
 */
#include "views/dashboard/HeaderTooltipBadge.h"

#include "views/dashboard/MotionCurves.h"
#include "views/theme/KestroTheme.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal horizontalPadding = 9;
constexpr qreal verticalPadding = 4;
constexpr qreal cornerRadius = 8;
constexpr qreal rimWidth = 0.75;
constexpr qreal shadowRadius = 8;
// Room around the badge for its shadow.
constexpr qreal shadowMargin = 9;
constexpr qreal shadowOffset = 3;
constexpr qreal shadowOpacity = 0.12;

QFont badgeFont()
{
    return KestroTheme::roundedFont(10.5, QFont::Medium);
}

} // namespace

HeaderTooltipBadge::HeaderTooltipBadge(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // A shadow of radius 8, 3 points down; the blur radius counts both sides of the edge.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(2 * shadowRadius);
    shadow->setOffset(0, shadowOffset);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, static_cast<float>(shadowOpacity)));
    setGraphicsEffect(shadow);
    m_animation.setDuration(MotionCurves::hoverDurationMs);
    m_animation.setEasingCurve(MotionCurves::easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    // This signal also comes at the end of a fade in, hence the test: only a badge that is meant
    // to be away is hidden.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_present)
            hide();
    });
}

QSizeF HeaderTooltipBadge::badgeSize(const QString& text)
{
    const QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

std::optional<QString> HeaderTooltipBadge::text() const
{
    if (!m_present)
        return std::nullopt;
    return m_text;
}

void HeaderTooltipBadge::setText(const std::optional<QString>& text)
{
    const bool present = text.has_value();
    // When the text is taken away, m_text keeps the old one, because the fade out still has to
    // draw it.
    if (present && *text != m_text) {
        m_text = *text;
        relayout();
        update();
    }
    // Going straight from one text to another ends here: the label changes in place without a new
    // fade.
    if (present == m_present)
        return;
    m_present = present;
    m_animation.stop();
    const qreal target = present ? 1 : 0;
    // The widget has to be visible before the fade in can be seen, and on top of its siblings,
    // which would otherwise cover it.
    if (present) {
        raise();
        show();
    }
    // Nobody can see an ease under a hidden parent, so the end state is set at once. A badge going
    // away is hidden here directly, since no animation runs that would do it on finishing.
    if (parentWidget() == nullptr || !parentWidget()->isVisible()) {
        m_progress = target;
        setVisible(present);
        return;
    }
    // Starting from the current progress lets a badge that is still fading out turn round without
    // a jump.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

void HeaderTooltipBadge::place(qreal right, qreal bottom)
{
    m_right = right;
    m_bottom = bottom;
    relayout();
}

void HeaderTooltipBadge::relayout()
{
    const QSizeF badge = badgeSize(m_text);
    // For a badge of 60 by 20 placed at right 300 and bottom 100, the box starts at 231, 71 and
    // measures 78 by 41: 9 on each side, and 3 more below for the shadow's offset.
    const QRectF box(m_right - badge.width() - shadowMargin, m_bottom - badge.height() - shadowMargin,
        badge.width() + 2 * shadowMargin, badge.height() + 2 * shadowMargin + shadowOffset);
    // Rounds outward to whole points, so the widget's edges can lie a fraction off; paintEvent
    // works from the exact anchor less x() and y() to make up for it.
    setGeometry(box.toAlignedRect());
}

void HeaderTooltipBadge::paintEvent(QPaintEvent* /*event*/)
{
    const QSizeF size = badgeSize(m_text);
    // The badge in widget coordinates: its right and bottom edges at the placed point.
    const QRectF badge(
        m_right - size.width() - x(), m_bottom - size.height() - y(), size.width(), size.height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_progress);
    const qreal scale = 0.96 + 0.04 * m_progress;
    // The two translations hold the top centre still while the scale runs from 0.96 to 1, so the
    // badge grows downward and to both sides.
    painter.translate(badge.center().x(), badge.top());
    painter.scale(scale, scale);
    painter.translate(-badge.center().x(), -badge.top());

    painter.setPen(Qt::NoPen);
    painter.setBrush(KestroTheme::popoverCanvas());
    painter.drawRoundedRect(badge, cornerRadius, cornerRadius);
    painter.setPen(QPen(KestroTheme::popoverRim(), rimWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(badge, cornerRadius, cornerRadius);

    painter.setFont(badgeFont());
    painter.setPen(KestroTheme::textPrimary());
    painter.drawText(badge, Qt::AlignCenter, m_text);
}
