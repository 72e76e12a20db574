#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

// The design's symbols by their names ("chevron.down", "pin.fill", "gearshape.fill", …), drawn
// from the bundled Material Design Icons in one colour. Rendered images are kept per name, pixel
// size and colour, so repainting the same symbol costs one image copy. Main thread only.
class SymbolImage {
public:
    SymbolImage() = delete;

    // Draws the symbol `name` as large as fits, centred in `box`, in `color`. An unknown name
    // draws nothing.
    static void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

    // The side of the square box that holds a symbol set "in the system font of size
    // `pointSize`": the icons' live area (20 of their 24 units) then matches the font's size.
    static qreal sideForFontSize(qreal pointSize);

    // Whether `name` is one of the mapped symbols.
    static bool has(const QString& name);

    // Every mapped symbol name, in the table's order.
    static QStringList names();
};
