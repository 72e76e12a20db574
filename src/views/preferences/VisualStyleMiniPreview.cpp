/*
 * Paints a small picture of a dashboard from constants and theme colours. All drawing is in the
 * static paint(), which works on any painter and box, so it serves both this widget and a card
 * that paints the miniature within itself. Rows are measured first, then the panel is sized around
 * them and centred, and last each row is filled in. The style changes colours only, never the
 * geometry.
 */
#include "views/preferences/VisualStyleMiniPreview.h"

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QFont labelFont()
{
    return KestroTheme::roundedFont(8.5, QFont::Medium);
}
QFont valueFont()
{
    return KestroTheme::roundedDigits(8, QFont::DemiBold);
}
// The coloured capsules are 3.5 high, with 1 pt of track showing above and below: 5.5 in all.
constexpr qreal barHeight = 3.5 + 2;

qreal headerHeight()
{
    // The tallest of the symbol square, the label and the value pill, so that none of them reaches
    // out of its row whatever the font's metrics.
    return std::max({13.0, QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height() + 3});
}

QPainterPath rounded(const QRectF& box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// Three capsules of fixed width lie on the track and a green one takes the rest.
void paintSampleBar(QPainter& painter, const QRectF& bar)
{
    painter.fillPath(rounded(bar, bar.height() / 2), KestroTheme::trackBg());
    const QRectF inner = bar.adjusted(1, 1, -1, -1);
    struct Part {
        PastelTone tone;
        qreal width;
    };
    const Part parts[] = {{PastelTone::purple, 28}, {PastelTone::orange, 24}, {PastelTone::red, 38}};
    qreal x = inner.left();
    for (const Part& part : parts) {
        const QRectF capsule(x, inner.top(), part.width, 3.5);
        painter.fillPath(rounded(capsule, 1.75), KestroTheme::colors(part.tone).fg);
        // Width plus gap: the three parts advance x by 28 + 24 + 38 + 3 * 1.5 = 94.5.
        x += part.width + 1.5;
    }
    // On a bar 200 wide the inner part is 198, so green gets 198 - 94.5 = 103.5. When the fixed
    // parts use up the width there is no green, as its width would not be positive.
    if (x < inner.right())
        painter.fillPath(rounded(QRectF(x, inner.top(), inner.right() - x, 3.5), 1.75),
            KestroTheme::colors(PastelTone::green).fg);
}

} // namespace

VisualStyleMiniPreview::VisualStyleMiniPreview(DashboardVisualStyle style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(height));
}

QSize VisualStyleMiniPreview::sizeHint() const
{
    return {180, static_cast<int>(height)};
}

void VisualStyleMiniPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(rect()), m_style);
}

// Places the square at the left and the pill at the right, then gives the label what remains
// between them. The painter's pen and font are left changed.
void VisualStyleMiniPreview::miniRowHeader(QPainter& painter, const QRectF& row, const ToneColors& tone,
    const QString& icon, const QString& label, const QString& value, bool isPastel)
{
    const qreal centreY = row.center().y();
    const QRectF square(row.left(), centreY - 6.5, 13, 13);
    // Pastel rows put a white symbol on the strong tone; the others put a toned symbol on the pale
    // one.
    painter.fillPath(rounded(square, 4), isPastel ? tone.fg : tone.pillBg);
    const qreal side = SymbolImage::sideForFontSize(7);
    SymbolImage::paint(painter, QRectF(square.center().x() - side / 2, centreY - side / 2, side, side), icon,
        isPastel ? QColor(Qt::white) : tone.fg);

    const QFontMetricsF valueMetrics(valueFont());
    // The pill fits its value, with 5 pt at each side.
    const qreal pillWidth = valueMetrics.horizontalAdvance(value) + 10;
    const qreal pillHeight = valueMetrics.height() + 3;
    const QRectF pill(row.right() - pillWidth, centreY - pillHeight / 2, pillWidth, pillHeight);
    painter.fillPath(rounded(pill, 4.5), tone.pillBg);
    painter.setFont(valueFont());
    painter.setPen(tone.fg);
    painter.drawText(pill, Qt::AlignCenter, value);

    // The label keeps 5 pt from both neighbours; if they meet, its width is zero instead of
    // negative.
    const qreal labelLeft = square.right() + 5;
    painter.setFont(labelFont());
    painter.setPen(isPastel ? tone.fg : KestroTheme::textPrimary());
    painter.drawText(QRectF(labelLeft, row.top(), std::max(pill.left() - 5 - labelLeft, 0.0), row.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void VisualStyleMiniPreview::paint(QPainter& painter, const QRectF& box, DashboardVisualStyle style)
{
    const bool pastel = style == DashboardVisualStyle::pastelCards;
    // The clip, pen and brush set below belong to the caller's painter. Without the matching
    // restore(), a card would have its title and outline clipped to the miniature.
    painter.save();
    // Rounds the corners of everything that follows, backdrop and shadow included.
    painter.setClipPath(rounded(box, 9));

    QLinearGradient backdrop(box.topLeft(), box.bottomRight());
    backdrop.setColorAt(0, KestroTheme::colors(PastelTone::blue).pillBg);
    backdrop.setColorAt(0.5, KestroTheme::colors(PastelTone::purple).pillBg);
    QColor red = KestroTheme::colors(PastelTone::red).pillBg;
    red.setAlphaF(red.alphaF() * 0.85F);
    backdrop.setColorAt(1, red);
    painter.fillRect(box, backdrop);

    const qreal header = headerHeight();
    // Heights include the padding: 4 above and below the header, or 4.5 in the middle row, which
    // also holds the bar and the 3.5 above it. With a header of 13 they are 21, 31 and 21.
    const qreal rowHeights[] = {header + 8, header + 3.5 + barHeight + 9, header + 8};
    // Two gaps of 4 between the rows: 21 + 4 + 31 + 4 + 21 = 81 in that example, so the panel is
    // 93 high and leaves 4.5 above and below in a box of 102.
    const qreal contentHeight = rowHeights[0] + 4 + rowHeights[1] + 4 + rowHeights[2];
    const QRectF panel(
        box.left() + 14, box.center().y() - (contentHeight + 12) / 2, box.width() - 28, contentHeight + 12);

    // A soft shadow under the panel, 2 pt down.
    for (int ring = 3; ring >= 1; --ring) {
        // Rings reach out by 4.5, 3 and 1.5, the widest first. Each has an alpha of only 6 of 255,
        // and where they overlap they add up, so the shadow fades outwards.
        const qreal spread = ring * 1.5;
        painter.fillPath(
            rounded(panel.translated(0, 2).adjusted(-spread, -spread, spread, spread), 9 + spread),
            QColor(0, 0, 0, static_cast<int>(255 * 0.08 / 3)));
    }
    painter.fillPath(rounded(panel, 9), KestroTheme::popoverCanvas());
    // The pen is 0.6 wide, hence the inset of 0.3 that keeps the rim on the panel.
    painter.setPen(QPen(KestroTheme::popoverRim(), 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(panel.adjusted(0.3, 0.3, -0.3, -0.3), 9));

    struct Row {
        PastelTone tone;
        const char16_t* icon;
        const char16_t* label;
        const char16_t* value;
    };
    // Goes by index with rowHeights and the loop's bound of 3; a further row needs all of them and
    // the sum in contentHeight extended.
    const Row rows[] = {
        {PastelTone::blue, u"cpu.fill", u"CPU", u"18%"},
        {PastelTone::orange, u"memorychip.fill", u"内存", u"84%"},
        {PastelTone::green, u"thermometer.high", u"温度", u"51°"},
    };
    // Starts 6 below the panel's top; the 12 added to the content height leaves the same 6 at the
    // bottom.
    qreal y = panel.top() + 6;
    for (int i = 0; i < 3; ++i) {
        const ToneColors tone = KestroTheme::colors(rows[i].tone);
        const QRectF rowBox(panel.left() + 6, y, panel.width() - 12, rowHeights[i]);
        painter.fillPath(rounded(rowBox, 6.5), pastel ? tone.cardBg : KestroTheme::neutralCardBg());
        // Half of the padding counted into this row's height above.
        const qreal vertical = i == 1 ? 4.5 : 4;
        const QRectF headerBox(rowBox.left() + 6, rowBox.top() + vertical, rowBox.width() - 12, header);
        miniRowHeader(painter, headerBox, tone, QString::fromUtf16(rows[i].icon),
            QString::fromUtf16(rows[i].label), QString::fromUtf16(rows[i].value), pastel);
        // Only the middle row, the one made taller for it, has a bar. It ends 4.5 above the row's
        // lower edge.
        if (i == 1)
            paintSampleBar(
                painter, QRectF(headerBox.left(), headerBox.bottom() + 3.5, headerBox.width(), barHeight));
        // The same gap of 4 that contentHeight counts.
        y += rowHeights[i] + 4;
    }
    painter.restore();
}
