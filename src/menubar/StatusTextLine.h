#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

#include "menubar/ShapedTextLine.h"

class QColor;
class QFont;
class QPainter;

// One line of a status image's text, measured and drawn from the same kept glyphs (see
// ShapedTextLine).
class StatusTextLine {
public:
    StatusTextLine(const QString& text, const QFont& font);

    qreal width() const { return m_line->isValid() ? m_line->width() : 0; }

    // The union of the glyph outlines, y-up, relative to the origin on the baseline.
    QRectF glyphBounds() const;

    // Draws the line with its baseline origin at `originUp` (y-up in the 22-point image).
    void draw(QPainter& painter, QPointF originUp, const QColor& color) const;

private:
    std::shared_ptr<const ShapedTextLine> m_line;
};
