// A repaint of part of a window paints there exactly what a whole paint does: the bubble and the
// card frames skip the parts of their drawing a small repaint cannot reach.

#include "views/dashboard/MetricCardContainer.h"
#include "views/dashboard/PopoverBubbleContainer.h"
#include "views/theme/PastelPill.h"

#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

QImage paintOf(QWidget& widget, qreal ratio, const QRegion& region)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // What is painted of the region (within the widget's cut, if it has one) is placed with its
    // corner at the offset given.
    const QRegion painted = widget.mask().isEmpty() ? region : region & widget.mask();
    widget.render(&image, painted.boundingRect().topLeft(), region);
    return image;
}

// A smoothly turned image (the open card's chevron) may round a channel by one where a clip cuts it.
bool alike(QRgb a, QRgb b)
{
    const auto near = [](int x, int y) { return std::abs(x - y) <= 1; };
    return near(qRed(a), qRed(b)) && near(qGreen(a), qGreen(b)) && near(qBlue(a), qBlue(b))
        && near(qAlpha(a), qAlpha(b));
}

// The device pixels wholly inside `area` where the two paints differ.
int differingPixels(const QImage& whole, const QImage& part, const QRect& area, qreal ratio)
{
    const int left = int(std::ceil(area.left() * ratio));
    const int top = int(std::ceil(area.top() * ratio));
    const int right = int(std::floor((area.right() + 1) * ratio));
    const int bottom = int(std::floor((area.bottom() + 1) * ratio));
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            differing += !alike(whole.pixel(x, y), part.pixel(x, y));
    return differing;
}

struct Area {
    std::string name;
    std::function<QRect(const QWidget&)> rect;
};

void expectPartsPaintAsTheWhole(QWidget& widget, const std::vector<Area>& areas)
{
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QImage whole = paintOf(widget, ratio, QRegion(widget.rect()));
        for (const Area& area : areas) {
            SCOPED_TRACE(testing::Message() << area.name << " at " << ratio << "x");
            const QRect rect = area.rect(widget);
            ASSERT_TRUE(widget.rect().contains(rect));
            const QImage part = paintOf(widget, ratio, QRegion(rect));
            EXPECT_EQ(differingPixels(whole, part, rect, ratio), 0);
        }
    }
}

TEST(PartialRepaint, TheBubblePaintsAsAWholeAnywhere)
{
    for (const bool shaped : {false, true}) {
        for (const bool caretBelow : {false, true}) {
            SCOPED_TRACE(testing::Message()
                << (shaped ? "shaped" : "see-through") << (caretBelow ? ", caret below" : ", caret above"));
            PopoverBubbleContainer bubble(new QWidget);
            bubble.setAttribute(Qt::WA_TranslucentBackground);
            bubble.resize(372, 300);
            bubble.setShapedToOutline(shaped);
            bubble.setCaretBelow(caretBelow);
            bubble.setCaretOffset(120);
            const auto caret = [](const QWidget& w) {
                return static_cast<const PopoverBubbleContainer&>(w).caretRect().toAlignedRect();
            };
            expectPartsPaintAsTheWhole(bubble,
                {
                    {"a reading in the middle", [](const QWidget&) { return QRect(40, 60, 120, 18); }},
                    {"a row along the plain edge",
                        [](const QWidget& w) { return QRect(6, 140, w.width() - 12, 20); }},
                    {"across the rim", [](const QWidget&) { return QRect(0, 100, 30, 30); }},
                    {"a corner", [](const QWidget&) { return QRect(0, 0, 40, 40); }},
                    {"the caret", caret},
                    {"the bottom corner",
                        [](const QWidget& w) { return QRect(w.width() - 40, w.height() - 40, 40, 40); }},
                });
        }
    }
}

TEST(PartialRepaint, ACardFramePaintsAsAWholeAnywhere)
{
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        MetricCardContainer card(QStringLiteral("内存"), QStringLiteral("memorychip"), PastelTone::purple,
            DashboardVisualStyle::pastelCards,
            {.get = [expanded] { return expanded; }, .set = [](bool) {}, .observe = {}});
        card.setAttribute(Qt::WA_TranslucentBackground);
        card.trailingHeader()->layout()->addWidget(
            new PastelPill(QStringLiteral("62%"), PastelTone::purple, std::nullopt, 11.5, QFont::DemiBold));
        card.setContentBuilder([] {
            auto* content = new QWidget;
            content->setFixedHeight(60);
            return content;
        });
        card.resize(338, card.sizeHint().height());
        // Narrow strips down and across the header and its divider meet every edge of what it
        // draws.
        const QRect header = card.headerRect().toAlignedRect();
        std::vector<Area> areas {{"the whole card", [](const QWidget& w) { return w.rect(); }}};
        for (int x = 0; x + 3 <= card.width(); x += 3)
            areas.push_back({"a column at " + std::to_string(x),
                [x, header](const QWidget&) { return QRect(x, header.top(), 3, header.height()); }});
        for (int y = 0; y + 2 <= std::min(card.height(), header.bottom() + 20); y += 2)
            areas.push_back({"a row at " + std::to_string(y),
                [y](const QWidget& w) { return QRect(0, y, w.width(), 2); }});
        expectPartsPaintAsTheWhole(card, areas);
    }
}

} // namespace
