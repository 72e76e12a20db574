/*
 * Checks how text is shaped into single lines that are kept for reuse: the same shared pointer
 * must come back for equal text, font and resolution, and another one when one of the three
 * differs. It also holds a line's width and height against QFontMetricsF and makes sure that a
 * separator character inside the text does not end the line early.
 */
#include "menubar/ShapedTextLine.h"

#include "menubar/StatusImageText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QFont font(qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setFamilies({StatusImageText::roundedFamily()});
    f.setPointSizeF(size);
    f.setWeight(weight);
    return f;
}

// A line is shaped once per text, font and resolution and handed out again after that.
TEST(ShapedTextLine, TheSameTextFontAndResolutionGiveTheKeptLine)
{
    const QString text = QStringLiteral("12.5% 内存");
    const auto line = ShapedTextLine::of(text, font(10));
    EXPECT_EQ(ShapedTextLine::of(text, font(10)), line);
    EXPECT_EQ(ShapedTextLine::of(QString(text), font(10)), line) << "an equal copy of the text";

    // The image serves only as a device of another resolution: 144 / 0.0254 rounds to 5669 dots
    // per metre, which Qt reads back as 144 dpi, twice the 72 dpi of the reference device compared
    // below.
    QImage other(1, 1, QImage::Format_ARGB32_Premultiplied);
    other.setDotsPerMeterY(qRound(144 / 0.0254));
    const std::shared_ptr<const ShapedTextLine> others[] = {
        ShapedTextLine::of(QStringLiteral("12.6% 内存"), font(10)),
        ShapedTextLine::of(text, font(10.5)),
        ShapedTextLine::of(text, font(10, QFont::DemiBold)),
        ShapedTextLine::of(text, font(10), &other),
    };
    for (const auto& different : others) {
        EXPECT_NE(different, line);
        EXPECT_GT(different->width(), 0);
    }
    EXPECT_EQ(ShapedTextLine::of(text, font(10), &other), others[3]);
    EXPECT_NEAR(others[3]->width(),
        2 * ShapedTextLine::of(text, font(10), &StatusImageText::referenceDevice())->width(), 0.5)
        << "twice the resolution of the 72-dpi device";
}

// What the kept line measures is what the font's own metrics give.
TEST(ShapedTextLine, MeasuresAsTheFontMetricsDo)
{
    for (const QString& text :
        {QStringLiteral("0.0%"), QStringLiteral("Swap 1.0 GB"), QStringLiteral("受保护"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        const QFont f = font(11, QFont::Medium);
        const auto line = ShapedTextLine::of(text, f);
        const QFontMetricsF metrics(f);
        EXPECT_TRUE(line->isValid());
        EXPECT_NEAR(line->width(), metrics.horizontalAdvance(text), 1e-6);
        EXPECT_GE(line->height(), metrics.ascent() + metrics.descent() - 1e-6);
        EXPECT_EQ(line->runs().isEmpty(), text.isEmpty());
    }
}

// A line break of any kind in the text would cut the line there and leave the rest unseen.
TEST(ShapedTextLine, StaysOneLineWhateverTheTextHolds)
{
    const QFont f = font(11);
    // U+FFFD takes the place each separator will have, so an equal width below means that the
    // separator is as wide as this character and both halves of the text are laid out.
    const auto whole = ShapedTextLine::of(QStringLiteral("sshd\uFFFDminer"), f);
    for (const char16_t separator : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'}) {
        SCOPED_TRACE(int(separator));
        const auto line
            = ShapedTextLine::of(QStringLiteral("sshd") + QChar(separator) + QStringLiteral("miner"), f);
        ASSERT_TRUE(line->isValid());
        EXPECT_NEAR(line->width(), whole->width(), 1e-6) << "the text after the separator is on the line";
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : line->runs())
            glyphs += run.glyphIndexes().size();
        // Four glyphs for sshd, one for the separator and five for miner: a dropped separator
        // would give 9, a line cut at it fewer still.
        EXPECT_EQ(glyphs, 10);
    }
}

} // namespace
