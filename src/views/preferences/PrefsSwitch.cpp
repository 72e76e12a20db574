#include "views/preferences/PrefsSwitch.h"

#include "views/theme/KestroTheme.h"

#include <QPainter>

namespace {
constexpr QSizeF trackSize {28, 16};
}

PrefsSwitch::PrefsSwitch(QWidget* parent)
    : PrefsButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
}

QSize PrefsSwitch::sizeHint() const
{
    return {qCeil(trackSize.width()) + 4, qCeil(trackSize.height()) + 4};
}

QPainterPath PrefsSwitch::outline() const
{
    QPainterPath path;
    const QRectF track(QPointF(2, 2), trackSize);
    path.addRoundedRect(track.adjusted(-1, -1, 1, 1), track.height() / 2 + 1, track.height() / 2 + 1);
    return path;
}

void PrefsSwitch::paintButton(QPainter& painter)
{
    const QRectF track(QPointF(2, 2), trackSize);
    const bool on = isChecked();
    // Off on a light card, the quiet fill alone all but vanishes (1.07:1); the rim and the knob
    // take the secondary text's grey, 4.5:1 against the card. The dark look keeps its faint rim
    // and white knob, which stand out there already.
    const QColor offInk
        = KestroTheme::dynamicColor(KestroTheme::textSecondary(), KestroTheme::dividerColor());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? KestroTheme::colors(PastelTone::blue).fg : KestroTheme::neutralSubtleBg());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    if (!on) {
        painter.setPen(QPen(offInk, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), track.height() / 2, track.height() / 2);
    }
    const qreal knob = track.height() - 3;
    const qreal x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(on ? QColor(Qt::white) : KestroTheme::dynamicColor(offInk, Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
