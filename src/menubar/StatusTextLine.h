#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QColor;
class QFont;
class QPainter;

// One line of a status image's text laid out once, measured and drawn from the same glyphs.
class StatusTextLine {
public:
    StatusTextLine(const QString& text, const QFont& font);

    qreal width() const { return m_line.isValid() ? m_line.horizontalAdvance() : 0; }

    // The union of the glyph outlines, y-up, relative to the origin on the baseline.
    QRectF glyphBounds() const;

    // Draws the line with its baseline origin at `originUp` (y-up in the 22-point image).
    void draw(QPainter& painter, QPointF originUp, const QColor& color) const;

private:
    QTextLayout m_layout;
    QTextLine m_line;
    QList<QGlyphRun> m_runs;
};
