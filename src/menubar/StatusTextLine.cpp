#include "menubar/StatusTextLine.h"

#include "menubar/StatusImageText.h"
#include "menubar/StatusItemRenderer.h"

#include <QMultiHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <utility>

namespace {

constexpr qreal H = StatusItemRenderer::imageHeight;

// The ink box of one glyph, y-down from its origin. Outlines are costly to build and the images
// show a few dozen glyphs over and over, so each box is worked out once per font face. The held
// QRawFont keeps its face alive, so a face's identity cannot be taken over by another.
QRectF glyphBox(const QRawFont& font, quint32 glyph)
{
    struct Entry {
        QRawFont font;
        quint32 glyph = 0;
        QRectF box;
    };
    thread_local QMultiHash<size_t, Entry> boxes;
    const size_t key = qHash(font, glyph);
    for (auto it = boxes.constFind(key); it != boxes.cend() && it.key() == key; ++it) {
        if (it->glyph == glyph && it->font == font)
            return it->box;
    }
    // Every face and glyph the images use fit many times over; anything beyond is not kept.
    if (boxes.size() > 4096)
        boxes.clear();
    const QRectF box = font.pathForGlyph(glyph).boundingRect();
    boxes.insert(key, Entry {font, glyph, box});
    return box;
}

struct Shaped {
    bool valid = false;
    qreal width = 0;
    qreal ascent = 0;
    QList<QGlyphRun> runs;
};

Shaped shape(const QString& text, const QFont& font)
{
    // Every text is laid out on the same device, so the text and the font decide the glyphs.
    QTextLayout layout(text, font, &StatusImageText::referenceDevice());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return Shaped {.valid = true,
        .width = line.horizontalAdvance(),
        .ascent = line.ascent(),
        .runs = layout.glyphRuns()};
}

// Glyph runs share their data, so a kept line is handed out without copying its glyphs.
const Shaped& shaped(const QString& text, const QFont& font)
{
    thread_local QHash<std::pair<QString, QFont>, Shaped> lines;
    const std::pair<QString, QFont> key(text, font);
    if (const auto it = lines.constFind(key); it != lines.cend())
        return *it;
    // Readings come and go (rates above all); what a few minutes of them need is kept, no more.
    if (lines.size() >= 512)
        lines.clear();
    return *lines.insert(key, shape(text, font));
}

} // namespace

StatusTextLine::StatusTextLine(const QString& text, const QFont& font)
{
    const Shaped& line = shaped(text, font);
    m_valid = line.valid;
    m_width = line.width;
    m_ascent = line.ascent;
    m_runs = line.runs;
}

QRectF StatusTextLine::glyphBounds() const
{
    QRectF bounds;
    for (const QGlyphRun& run : m_runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF glyph = glyphBox(font, glyphs[i]);
            if (!glyph.isEmpty())
                bounds |= glyph.translated(positions[i]);
        }
    }
    if (bounds.isNull())
        return {};
    const qreal baseline = m_ascent;
    return {bounds.x(), baseline - bounds.bottom(), bounds.width(), bounds.height()};
}

void StatusTextLine::draw(QPainter& painter, QPointF originUp, const QColor& color) const
{
    if (!m_valid)
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(color);
    const QPointF topLeft(originUp.x(), H - originUp.y() - m_ascent);
    for (const QGlyphRun& run : m_runs)
        painter.drawGlyphRun(topLeft, run);
}
