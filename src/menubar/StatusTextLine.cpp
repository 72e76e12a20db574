#include "menubar/StatusTextLine.h"

#include "menubar/ShapedTextLine.h"
#include "menubar/StatusImageText.h"
#include "menubar/StatusItemRenderer.h"

#include <QMultiHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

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

} // namespace

StatusTextLine::StatusTextLine(const QString& text, const QFont& font)
    // Every text is laid out on the same device, so the text and the font decide the glyphs.
    : m_line(ShapedTextLine::of(text, font, &StatusImageText::referenceDevice()))
{
}

QRectF StatusTextLine::glyphBounds() const
{
    QRectF bounds;
    for (const QGlyphRun& run : m_line->runs()) {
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
    const qreal baseline = m_line->ascent();
    return {bounds.x(), baseline - bounds.bottom(), bounds.width(), bounds.height()};
}

void StatusTextLine::draw(QPainter& painter, QPointF originUp, const QColor& color) const
{
    if (!m_line->isValid())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(color);
    m_line->draw(painter, QPointF(originUp.x(), H - originUp.y() - m_line->ascent()));
}
