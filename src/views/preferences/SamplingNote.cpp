/*
 * Sets a fixed text into lines by hand, which allows extra space between them. Both
 * heightForWidth() and paintEvent() go through lines(), so for a given width the height reserved
 * is the height painted. The layout is built anew on each call and nothing is cached.
 */
#include "views/preferences/SamplingNote.h"

#include "views/theme/KestroTheme.h"
#include "views/theme/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace {
constexpr qreal padding = 13;
constexpr qreal gap = 10;
constexpr qreal lineGap = 3;
constexpr qreal symbolFontSize = 13;
} // namespace

SamplingNote::SamplingNote(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SamplingNote::text()
{
    return QStringLiteral(
        "Mireval 采用可见性驱动采集架构：弹出面板收起时自动停止全量进程扫描，系统休眠自动挂起定时器，"
        "历史曲线使用固定容量环形缓冲区，确保长期常驻 CPU 占用 < 1%、内存零泄漏。");
}

std::unique_ptr<QTextLayout> SamplingNote::lines(int width) const
{
    // What is left beside the symbol: at a width of 400, 400 - 26 - 10 = 364 less the symbol's
    // side. The floor of 40 keeps a very narrow note from asking for lines of no or negative
    // width.
    const qreal textWidth
        = std::max(width - 2 * padding - SymbolImage::sideForFontSize(symbolFontSize) - gap, 40.0);
    auto layout = std::make_unique<QTextLayout>(text(), KestroTheme::roundedFont(11.5, QFont::Normal));
    layout->beginLayout();
    qreal y = 0;
    // Each line needs its width before the next is created, since the width decides where the next
    // one starts. An invalid line marks the end of the text.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        // The gap only moves the following line, so none is counted below the last one.
        y += line.height() + lineGap;
    }
    layout->endLayout();
    return layout;
}

int SamplingNote::heightForWidth(int width) const
{
    return qCeil(lines(width)->boundingRect().height() + 2 * padding);
}

QSize SamplingNote::sizeHint() const
{
    // The height belongs to this very width; changing one 400 without the other would break the
    // hint.
    return {400, heightForWidth(400)};
}

QSize SamplingNote::minimumSizeHint() const
{
    return {200, heightForWidth(200)};
}

void SamplingNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ToneColors blue = KestroTheme::colors(PastelTone::blue);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 13, 13);
    painter.fillPath(shape, blue.pillBg);
    const qreal side = SymbolImage::sideForFontSize(symbolFontSize);
    SymbolImage::paint(
        painter, QRectF(padding, padding + 1, side, side), QStringLiteral("leaf.fill"), blue.fg);
    QColor ink = blue.fg;
    ink.setAlphaF(ink.alphaF() * 0.92F);
    painter.setPen(ink);
    // Starts where the symbol and gap end, the same space that lines() took off the width.
    lines(width())->draw(&painter, QPointF(padding + side + gap, padding));
}
