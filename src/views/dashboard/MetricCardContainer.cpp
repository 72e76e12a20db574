/*
 * Runs one card's state from a click to its painted frame. A release in the header writes the
 * flipped flag through the binding, syncExpanded() reads it back, and the animation feeds
 * setProgress(). The resulting progress drives the size hint, the content's fade, the chevron's
 * turn and the divider, so the parent layout resizes the card at each step. Children are placed by
 * hand in layoutChildren(), which shares headerRect() with the hit test and the painting so that
 * the three agree.
 */
#include "views/dashboard/MetricCardContainer.h"

#include "views/dashboard/CardCanvas.h"
#include "views/dashboard/MotionCurves.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/RoundedPlate.h"
#include "views/theme/SymbolImage.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr qreal chevronFontSize = 9;
constexpr qreal titleFontSize = 12.5;

QFont titleFont()
{
    return KestroTheme::roundedFont(titleFontSize, QFont::Medium);
}

} // namespace

// The trailing header needs its layout from the start, because MetricCardView::addPill() adds
// pills through it without checking. The first state is taken from the binding directly, with no
// animation and no signal; the content waits for setContentBuilder().
MetricCardContainer::MetricCardContainer(QString title, QString icon, PastelTone tone,
    DashboardVisualStyle visualStyle, ExpandedBinding isExpanded, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_tone(tone)
    , m_visualStyle(visualStyle)
    , m_binding(std::move(isExpanded))
    , m_trailingHeader(new QWidget(this))
{
    // The vertical policy is fixed, so the card's height is its size hint and setProgress() must
    // call updateGeometry() for the card to grow or shrink.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* trailingLayout = new QHBoxLayout(m_trailingHeader);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(static_cast<int>(trailingSpacing));

    m_animation.setDuration(MotionCurves::springDurationMs);
    m_animation.setEasingCurve(MotionCurves::spring());
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setProgress(value.toReal()); });
    // Qt emits finished only when an animation reaches its end, not on stop(), so a spring
    // interrupted by a new toggle does not hide the content here.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_content == nullptr)
            return;
        // Drawn directly again, without the fade's offscreen pass.
        m_content->setGraphicsEffect(nullptr);
        if (!m_expanded)
            m_content->hide();
    });

    m_expanded = m_binding.get && m_binding.get();
    m_progress = m_expanded ? 1 : 0;
    if (m_binding.observe)
        m_binding.observe(this, [this] { syncExpanded(); });
}

void MetricCardContainer::setTitle(const QString& title)
{
    // The size hint does not depend on the title's text, so a repaint is enough and the parent
    // layout is left alone.
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void MetricCardContainer::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void MetricCardContainer::setTone(PastelTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void MetricCardContainer::setVisualStyle(DashboardVisualStyle visualStyle)
{
    if (visualStyle == m_visualStyle)
        return;
    m_visualStyle = visualStyle;
    update();
}

void MetricCardContainer::setContentBuilder(std::function<QWidget*()> builder)
{
    // The builder is stored before the old content goes, since an expanded card calls it a few
    // lines further down. Deleting a null content is harmless.
    m_contentBuilder = std::move(builder);
    // A content built by an earlier builder goes; the new one is built when it is first shown.
    delete m_content;
    m_content = nullptr;
    if (m_expanded)
        ensureContent();
    updateGeometry();
}

void MetricCardContainer::ensureContent()
{
    if (m_content != nullptr || !m_contentBuilder)
        return;
    m_content = m_contentBuilder();
    if (m_content == nullptr)
        return;
    // Reparenting hides a widget, so show() has to follow. The geometry is set in between, which
    // gives the content its place before it is first shown.
    m_content->setParent(this);
    layoutChildren();
    m_content->show();
    updateGeometry();
}

void MetricCardContainer::syncExpanded()
{
    // A binding without a getter reads as collapsed. The early return also makes repeated calls
    // harmless, as when both the observer and a click lead here for the same change.
    const bool expanded = m_binding.get && m_binding.get();
    if (expanded == m_expanded)
        return;
    // The new state is stored before the content is built or the signal is emitted, so code
    // reached from there already sees it in isExpanded().
    m_expanded = expanded;
    if (expanded) {
        ensureContent();
        if (m_content != nullptr)
            m_content->show();
    }
    m_animation.stop();
    if (isVisible()) {
        // Starting from the current progress avoids a jump when the card is toggled midway: closed
        // at 0.4, it runs from 0.4 to 0, not from 1.
        m_animation.setStartValue(m_progress);
        m_animation.setEndValue(expanded ? 1.0 : 0.0);
        m_animation.start();
    } else {
        // Nothing to watch: land on the end state at once.
        setProgress(expanded ? 1 : 0);
        if (m_content != nullptr) {
            m_content->setGraphicsEffect(nullptr);
            m_content->setVisible(expanded);
        }
    }
    // By now an opening card has its content, so a listener can update it straight away.
    emit expandedChanged(expanded);
}

void MetricCardContainer::setProgress(qreal progress)
{
    m_progress = progress;
    // The content fades in and out with the spring while the card grows and shrinks around it.
    if (m_content != nullptr && m_animation.state() == QAbstractAnimation::Running) {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect());
        if (fade == nullptr) {
            // setGraphicsEffect() takes ownership of the effect, and setting null in the finished
            // handler deletes it; the next run therefore creates a new one.
            fade = new QGraphicsOpacityEffect;
            m_content->setGraphicsEffect(fade);
        }
        // Opacity must stay within 0 to 1, while the size hint uses the raw progress: a value of
        // 1.05 makes the card slightly taller but leaves the content fully opaque.
        fade->setOpacity(std::clamp(progress, 0.0, 1.0));
    }
    updateGeometry();
    layoutChildren();
    update();
}

qreal MetricCardContainer::headerHeight() const
{
    // The tallest of badge, title line, trailing widgets and chevron sets the row, so a taller
    // pill also raises the card.
    const qreal trailing = m_trailingHeader->sizeHint().height();
    return std::max({badgeSize, KestroTheme::lineHeight(titleFont()), trailing, chevronSide()});
}

qreal MetricCardContainer::contentHeight() const
{
    if (m_content == nullptr)
        return 0;
    // The content gets the card's width less both paddings, 318 for a card of 338, and never a
    // negative width.
    const int width = std::max(0, static_cast<int>(std::lround(this->width() - 2 * horizontalPadding)));
    const int hint
        = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // An invalid size hint of -1 is raised to the minimum height. The upper bound is at least the
    // lower one, as std::clamp requires.
    return std::clamp(
        hint, m_content->minimumHeight(), std::max(m_content->minimumHeight(), m_content->maximumHeight()));
}

qreal MetricCardContainer::chevronSide() const
{
    return SymbolImage::sideForFontSize(chevronFontSize);
}

QRectF MetricCardContainer::headerRect() const
{
    return {horizontalPadding, verticalPadding, width() - 2 * horizontalPadding, headerHeight()};
}

qreal MetricCardContainer::titleLeft() const
{
    return horizontalPadding + badgeSize + headerSpacing;
}

qreal MetricCardContainer::titleWidth() const
{
    const qreal trailingWidth = m_trailingHeader->sizeHint().width();
    // Works leftwards from the card's right edge. With a width of 338, a chevron of 12 and a
    // trailing row of 100, the right limit is 338 - 10 - 12 - 9 - 100 - 9 - 4 - 9 = 185; the title
    // starts at 44, which leaves 141.
    const qreal right = width() - horizontalPadding - chevronSide() - headerSpacing - trailingWidth
        - headerSpacing - titleSpacerMinimum - headerSpacing;
    return std::max(0.0, right - titleLeft());
}

QString MetricCardContainer::displayedTitle() const
{
    return QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, titleWidth());
}

QSize MetricCardContainer::sizeHint() const
{
    // With a header of 25 and content of 100 the card is 42 high when collapsed and 42 + 115 = 157
    // when expanded; at progress 0.5 it is 99.5, rounded up to 100. Taking off 0.01 keeps a tiny
    // floating-point excess from adding a whole pixel.
    const qreal expandedPart = 2 * dividerPadding + 1 + contentHeight();
    const qreal height = 2 * verticalPadding + headerHeight() + m_progress * expandedPart;
    return {338, static_cast<int>(std::ceil(height - 0.01))};
}

QSize MetricCardContainer::minimumSizeHint() const
{
    // The width may shrink to nothing because the title is cut to fit, but the height may not go
    // below the hint.
    return {0, sizeHint().height()};
}

void MetricCardContainer::layoutChildren()
{
    const QRectF header = headerRect();
    // An invalid hint of -1 becomes 0, so the geometry never gets a negative size.
    const QSize trailing = m_trailingHeader->sizeHint().expandedTo(QSize(0, 0));
    const qreal trailingRight = width() - horizontalPadding - chevronSide() - headerSpacing;
    m_trailingHeader->setGeometry(static_cast<int>(std::lround(trailingRight - trailing.width())),
        static_cast<int>(std::lround(header.center().y() - trailing.height() / 2.0)), trailing.width(),
        trailing.height());
    if (m_content != nullptr) {
        // The content keeps its full height and place whatever the progress; the growing card
        // uncovers it, since a child is clipped to its parent. With a header of 25 the top is 8.5
        // + 25 + 14 + 1 = 48.5, rounded to 49.
        const qreal top = header.bottom() + 2 * dividerPadding + 1;
        m_content->setGeometry(static_cast<int>(horizontalPadding), static_cast<int>(std::lround(top)),
            std::max(0, static_cast<int>(std::lround(width() - 2 * horizontalPadding))),
            static_cast<int>(std::lround(contentHeight())));
    }
}

bool MetricCardContainer::event(QEvent* event)
{
    // A pill or the content changed its size.
    if (event->type() == QEvent::LayoutRequest) {
        // The frame has no layout of its own, so it must pass the new size on to its parent and
        // place the children itself.
        updateGeometry();
        layoutChildren();
        update();
    }
    return QWidget::event(event);
}

void MetricCardContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void MetricCardContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag may have changed while nobody watched.
    syncExpanded();
}

void MetricCardContainer::mousePressEvent(QMouseEvent* event)
{
    m_pressedInHeader = event->button() == Qt::LeftButton && headerRect().contains(event->position());
    // A press outside the header is left unaccepted and goes on to the parent widget.
    event->setAccepted(m_pressedInHeader);
}

void MetricCardContainer::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click
        = m_pressedInHeader && event->button() == Qt::LeftButton && headerRect().contains(event->position());
    m_pressedInHeader = false;
    if (!click) {
        event->ignore();
        return;
    }
    // If the setter notifies the observer, the card has already changed when this returns and the
    // call below does nothing; without an observer, that call makes the change.
    if (m_binding.set)
        m_binding.set(!m_expanded);
    syncExpanded();
}

void MetricCardContainer::paintEvent(QPaintEvent* event)
{
    const bool pastel = m_visualStyle == DashboardVisualStyle::pastelCards;
    const ToneColors tone = KestroTheme::colors(m_tone);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    RoundedPlate::fill(
        painter, QRectF(rect()), cornerRadius, pastel ? tone.cardBg : KestroTheme::neutralCardBg());

    // Most repaints are for a reading in the content or a pill: the header's parts outside
    // the repainted area are not drawn at all (with a pixel of room for their soft edges).
    const QRegion& repainted = event->region();
    const auto reached = [&repainted](const QRectF& box) {
        return repainted.intersects(box.toAlignedRect().adjusted(-1, -1, 1, 1));
    };

    const QRectF header = headerRect();
    const qreal middle = header.center().y();
    const QRectF badge(horizontalPadding, middle - badgeSize / 2, badgeSize, badgeSize);
    if (reached(badge))
        PastelIconBadge::paint(painter, badge, m_icon, m_tone, pastel);

    // The title is the same paint after paint: its kept line, cut only when it does not fit.
    const QRectF titleBox(titleLeft(), header.top(), titleWidth(), header.height());
    if (reached(titleBox))
        CardCanvas::drawText(painter, titleBox, Qt::AlignLeft | Qt::AlignVCenter, titleFont(),
            pastel ? tone.fg : KestroTheme::textPrimary(), m_title);

    const qreal side = chevronSide();
    const QPointF chevronCentre(width() - horizontalPadding - side / 2, middle);
    // Turned, the chevron's square stays within the circle around it.
    const qreal reach = side * std::numbers::sqrt2 / 2;
    const QRectF chevronBox(chevronCentre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    if (reached(chevronBox)) {
        QColor chevron = KestroTheme::textMuted();
        if (pastel) {
            chevron = tone.fg;
            chevron.setAlphaF(chevron.alphaF() * 0.65F);
        }
        painter.save();
        painter.translate(chevronCentre);
        // The turn goes from pointing right when collapsed to pointing down at 90 degrees.
        // Rotating about the translated origin keeps the chevron's centre fixed.
        painter.rotate(90 * std::clamp(m_progress, 0.0, 1.0));
        SymbolImage::paint(
            painter, QRectF(-side / 2, -side / 2, side, side), QStringLiteral("chevron.right"), chevron);
        painter.restore();
    }

    const QRectF divider(horizontalPadding, header.bottom() + dividerPadding, header.width(), 1);
    if (m_progress > 0 && reached(divider)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KestroTheme::dividerColor());
        painter.drawRect(divider);
    }
}
