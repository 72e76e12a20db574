#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;

// One line of text shaped once and kept. The status images and the windows show the same few
// texts tick after tick, and shaping is most of what measuring or drawing a text costs, so a line
// is taken again for the same text in the same font at the same resolution. It is always one line:
// a character that would break it (a newline, U+2028, U+2029) is laid out as U+FFFD. Main thread
// only.
class ShapedTextLine {
public:
    // The kept line of `text` in `font` laid out for `device`, or for the screens' default
    // resolution without one; the same text, font and resolution give the same line.
    static std::shared_ptr<const ShapedTextLine> of(
        const QString& text, const QFont& font, const QPaintDevice* device = nullptr);

    bool isValid() const { return m_valid; }
    // The advance of the whole line.
    qreal width() const { return m_width; }
    qreal ascent() const { return m_ascent; }
    // Ascent and descent of the fonts the line uses (a fallback face for Chinese included).
    qreal height() const { return m_height; }
    qreal leading() const { return m_leading; }
    const QList<QGlyphRun>& runs() const { return m_runs; }

    // The box the line is placed by: its width, and its fonts' height and leading rounded up to
    // whole pixels as a laid-out text's line is.
    QSizeF box() const;

    // Draws the line in the painter's pen with the top of its line box at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft) const;
    // Draws it where the painter's own drawText puts one line in `rect` with `alignment`.
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const;

private:
    QString m_text;
    QFont m_font;
    bool m_valid = false;
    qreal m_width = 0;
    qreal m_ascent = 0;
    qreal m_height = 0;
    qreal m_leading = 0;
    QList<QGlyphRun> m_runs;
};
