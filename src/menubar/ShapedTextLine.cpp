#include "menubar/ShapedTextLine.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The glyphs depend on the text, the font and the resolution the font is sized for.
struct Key {
    QString text;
    QFont font;
    int dpi = 0;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    // Hashing a whole font takes its family list and every attribute, far more than the lookup
    // is worth; the few fonts in use differ by size and weight, and equal keys are still told
    // apart by comparing them whole.
    return qHashMulti(
        seed, key.text, key.font.pointSizeF(), key.font.pixelSize(), key.font.weight(), key.dpi);
}

// The characters after which a laid-out text starts a new line whatever the width: line feed,
// vertical tab, form feed, carriage return, next line and the line and paragraph separators.
bool breaksLine(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::shared_ptr<const ShapedTextLine> ShapedTextLine::of(
    const QString& text, const QFont& font, const QPaintDevice* device)
{
    thread_local QHash<Key, std::shared_ptr<const ShapedTextLine>> lines;
    const Key key {text, font, device != nullptr ? device->logicalDpiY() : 0};
    if (const auto it = lines.constFind(key); it != lines.cend())
        return *it;
    // Readings come and go (rates above all); what a few minutes of them need is kept, no more.
    // A line handed out stays valid after it leaves the cache.
    if (lines.size() >= 2048)
        lines.clear();

    auto shaped = std::make_shared<ShapedTextLine>();
    // One line whatever the text holds: a break would leave the rest of it unseen.
    shaped->m_text = text;
    std::replace_if(
        shaped->m_text.begin(), shaped->m_text.end(), breaksLine, QChar(QChar::ReplacementCharacter));
    shaped->m_font = device != nullptr ? QFont(font, device) : font;
    QTextLayout layout(shaped->m_text, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid()) {
        shaped->m_valid = true;
        shaped->m_width = line.horizontalAdvance();
        shaped->m_ascent = line.ascent();
        // Unrounded, as the painter's own text drawing centres a line.
        shaped->m_height = line.ascent() + line.descent();
        shaped->m_leading = line.leading();
        shaped->m_runs = layout.glyphRuns();
    }
    lines.insert(key, shaped);
    return shaped;
}

QSizeF ShapedTextLine::box() const
{
    return {m_width, std::ceil(m_height + std::max<qreal>(0, m_leading))};
}

void ShapedTextLine::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const
{
    const QSizeF size = box();
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - size.width() / 2;
    qreal y = rect.top();
    if (alignment & Qt::AlignBottom)
        y = rect.bottom() - size.height();
    else if (alignment & Qt::AlignVCenter)
        y = rect.center().y() - size.height() / 2;
    draw(painter, QPointF(x, y));
}

void ShapedTextLine::draw(QPainter& painter, const QPointF& topLeft) const
{
    // Devices other than images and windows (recorders, printers) are handed the text itself, so
    // that they keep its characters.
    if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster) {
        painter.save();
        painter.setFont(m_font);
        painter.drawText(topLeft + QPointF(0, m_ascent), m_text);
        painter.restore();
        return;
    }
    for (const QGlyphRun& run : m_runs)
        painter.drawGlyphRun(topLeft, run);
}
