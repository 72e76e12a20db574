#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QColor;
class QFont;
class QPainter;

// One line of a status image's text laid out once, measured and drawn from the same glyphs.
// The images show the same few texts tick after tick, so a line shaped once is kept and taken
// again for the same text in the same font; shaping is most of what drawing an image costs.
class StatusTextLine {
public:
    StatusTextLine(const QString& text, const QFont& font);

    qreal width() const { return m_valid ? m_width : 0; }

    // The union of the glyph outlines, y-up, relative to the origin on the baseline.
    QRectF glyphBounds() const;

    // Draws the line with its baseline origin at `originUp` (y-up in the 22-point image).
    void draw(QPainter& painter, QPointF originUp, const QColor& color) const;

private:
    bool m_valid = false;
    qreal m_width = 0;
    qreal m_ascent = 0;
    QList<QGlyphRun> m_runs;
};
