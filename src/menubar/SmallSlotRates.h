#pragma once

#include <QString>
#include <QtGlobal>

class QColor;
class QPainter;

// The network item's rates drawn for a slot of fewer than 22 device pixels high, such as the
// 16-pixel icons of waybar: there the arrows beside the numbers blur into blots and the upload's
// faded row fades into the panel, so each row keeps its number as large as half the height allows,
// in full ink, whole pixels high on whole pixels, behind a solid triangle that points down for the
// download (top row) and up for the upload (bottom row).
namespace SmallSlotRates {

// Whether an image drawn at `pixelRatio` is that small.
bool applies(qreal pixelRatio);

// What the rows take, in device pixels, in an image drawn at `pixelRatio`.
struct Layout {
    int height = 0; // the image's
    int capHeight = 0; // the digits'
    int firstTop = 0; // the top of the first row's digits
    int secondTop = 0;
    int triangle = 0; // the triangles' width (odd; each half as high, rounded up)
    int column = 0; // the numbers' column, as wide as the widest rate ("999M")
    int width = 0; // the image's
};
Layout layout(qreal pixelRatio);

// The image's width in points.
qreal widthPt(qreal pixelRatio);

// Draws both rows into the image the painter paints on (drawn at `pixelRatio`).
void draw(QPainter& painter, qreal pixelRatio, const QString& down, const QString& up, const QColor& color);

} // namespace SmallSlotRates
