/*
 * Measures and paints a one-line link of a globe and a label. The hint and the painting take their
 * font and globe size from the same two helpers, so the hinted width holds the whole label; with
 * less width it is cut with an ellipsis.
 */
#include "views/preferences/PrefsWebLink.h"

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
QFont labelFont()
{
    return KestroTheme::roundedFont(10.5, QFont::Medium);
}
qreal globeSide()
{
    return SymbolImage::sideForFontSize(9.5);
}
} // namespace

PrefsWebLink::PrefsWebLink(QString label, QWidget* parent)
    : PrefsButton(parent)
    , m_label(std::move(label))
{
    // Painting uses m_label; the button's own text gives accessibility tools a name.
    setText(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize PrefsWebLink::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return {qCeil(globeSide() + 4 + metrics.horizontalAdvance(m_label)) + 2,
        qCeil(std::max(metrics.height(), globeSide()) + 2)};
}

void PrefsWebLink::paintButton(QPainter& painter)
{
    const QColor colour = KestroTheme::colors(PastelTone::blue).fg;
    // The top 2 pt stay empty, matching the 2 that sizeHint() adds to the height.
    const QRectF box = QRectF(rect()).adjusted(0, 2, 0, 0);
    const qreal side = globeSide();
    SymbolImage::paint(
        painter, QRectF(0, box.center().y() - side / 2, side, side), QStringLiteral("globe"), colour);
    const QFontMetricsF metrics(labelFont());
    const qreal left = side + 4;
    painter.setFont(labelFont());
    painter.setPen(colour);
    // Narrower than globe and gap, the label gets a width of zero, not a negative one.
    painter.drawText(QRectF(left, box.top(), std::max(box.width() - left, 0.0), box.height()),
        Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(m_label, Qt::ElideRight, box.width() - left));
}
