#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include "menubar/StatusItemRenderer.h"

class QPainter;

// A ring image (the single-icon layout's lone dial, the per-module ring) drawn for a tray slot of
// fewer than 22 device pixels, such as the 16-pixel icons of GNOME's bar or waybar: there a letter
// of a few pixels beside a number cannot be read, so the ring drops it, fills the image's height
// and holds its number (one module's ring without a number: its letter) as large as the hole allows.
namespace SmallSlotRing {

// Whether an image `widthPt` wide drawn at `pixelRatio` is that small.
bool applies(qreal widthPt, qreal pixelRatio);

// What a module's ring shows there: its value without the unit ("37%" → "37", "58°" → "58"), if
// that is at most three characters; else (a fan's "2450", a thermal state's word) the first letter
// of its label, as large as a number.
QString moduleNumber(const QString& value, const QString& label);

// The ring round `centerUp` (y-up points of the 22-point image): its track, the `level` arc and
// `number` (or a letter) in its hole.
void draw(QPainter& painter, QPointF centerUp, qreal pixelRatio, const QString& number,
    StatusItemRenderer::Arc level, const QColor& levelColor, const QColor& numberColor,
    const QColor& trackColor);

} // namespace SmallSlotRing
