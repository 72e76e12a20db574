#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A rounded rectangle of one colour, as the windows repaint it tick after tick (the process rows
// and the list behind them, the readings' pills, a circle's dot). Qt's raster engine works out the curved edges afresh on every paint
// and hands any fill of more than a few dozen spans to its thread pool, waiting for it; a plate
// drawn once per size, radius, colour and place within the pixel, then copied on whole device
// pixels, costs a copy and no other thread. The copy is the fill pixel for pixel.
class RoundedPlate {
public:
    // Fills `rect` rounded by `radius` with `color`, as the painter's own antialiased fill does.
    static void fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
};
