/*
 * Checks the geometry PopoverPlacement::place returns for a panel 372 wide, given an anchor, the
 * usable part of the screen and sometimes a band to disregard. Tables of literal results pin the
 * margins, the gap and the height limits, so a change to one of them fails the rows that depend on
 * it. A sweep of the anchor across a screen then compares the caret with the frame that came back,
 * and the remaining tables look at just the top edge and the caret's side. The tests share no
 * state, and y grows downwards.
 */
#include "views/dashboard/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

// The rows follow one set of rules: centre on the anchor but stay 8 from the sides, start 3 below
// the anchor but end at least 8 above the frame's bottom, and take the visible height less 28,
// held between 540 and 636. On a 1024 x 600 screen that gives a height of 572 and a top of 600 - 8
// - 572 = 20, not 24 + 3 = 27.
TEST(PopoverPlacement, CentredUnderTheAnchorWithinTheVisibleFrame)
{
    struct Case {
        const char* name;
        QRectF anchor;
        std::optional<QRectF> visibleFrame;
        QRectF frame;
        // Signed distance from the panel's centre, positive to the right and capped at 158 either
        // way. An anchor centred at 1300 over a panel centred at 1246 gives 54; one at 1415 would
        // need 169 and gets 158.
        qreal caretOffset;
    };
    const QRectF wide(0, 25, 1440, 875);
    // The frame's top also bounds the 2 x 2 anchors: one ending at 17 would put the panel at 20,
    // but it starts at 32, even where that leaves less than 8 at the bottom. The icon 25 high
    // keeps its 28 although the frame starts at 49.
    const Case cases[] = {
        {"centred", {700, 0, 40, 24}, wide, {534, 27, 372, 636}, 0},
        {"right, caret right of centre", {1290, 0, 20, 24}, wide, {1060, 27, 372, 636}, 54},
        {"far right, caret at its limit", {1400, 0, 30, 24}, wide, {1060, 27, 372, 636}, 158},
        {"far left, caret at its limit", {0, 0, 20, 24}, wide, {8, 27, 372, 636}, -158},
        {"short screen: 540 high, pushed up over the anchor", {500, 0, 24, 24}, QRectF(0, 0, 1024, 568),
            {326, 20, 372, 540}, 0},
        {"564 high screen", {500, 0, 24, 24}, QRectF(0, 0, 1024, 564), {326, 16, 372, 540}, 0},
        {"in between: visible height - 28", {500, 0, 24, 24}, QRectF(0, 0, 1024, 600), {326, 20, 372, 572},
            0},
        {"in between, room below", {500, 0, 24, 24}, QRectF(0, 24, 1024, 640), {326, 27, 372, 612}, 0},
        {"664 high screen", {500, 0, 24, 24}, QRectF(0, 0, 1024, 664), {326, 20, 372, 636}, 0},
        {"tall screen", {500, 0, 24, 24}, QRectF(0, 0, 1024, 1200), {326, 27, 372, 636}, 0},
        {"no screen: 1440 x 900 at the origin", {700, 0, 40, 24}, std::nullopt, {534, 27, 372, 636}, 0},
        {"no screen, far right", {1430, 0, 10, 22}, std::nullopt, {1060, 25, 372, 636}, 158},
        {"narrower than 388: the right margin wins", {140, 0, 20, 24}, QRectF(0, 0, 300, 700),
            {-80, 27, 372, 636}, 44},
        {"second screen to the right", {1445, 0, 10, 24}, QRectF(1440, 0, 1920, 1080), {1448, 27, 372, 636},
            -158},
        {"anchor low on the screen", {600, 700, 24, 24}, QRectF(0, 0, 1280, 800), {426, 156, 372, 636}, 0},
        {"half-point centre", {700, 0, 41, 24}, wide, {534.5, 27, 372, 636}, 0},
        {"point clicked in a top bar that is no window", {1211, 15, 2, 2}, QRectF(0, 32, 1280, 768),
            {900, 32, 372, 636}, 126},
        {"the same, the strip's band under the bar", {1211, 15, 2, 2}, QRectF(0, 56, 1280, 744),
            {900, 56, 372, 636}, 126},
        {"short screen under a top bar: the bar wins", {511, 15, 2, 2}, QRectF(0, 32, 1024, 536),
            {326, 32, 372, 540}, 0},
        {"an icon in a panel above the strip's band", {1200, 0, 25, 25}, QRectF(0, 49, 1280, 751),
            {900, 28, 372, 636}, 126.5},
    };
    for (const Case& c : cases) {
        const PopoverPlacement placement = PopoverPlacement::place(c.anchor, c.visibleFrame);
        EXPECT_EQ(placement.frame, c.frame) << c.name;
        EXPECT_DOUBLE_EQ(placement.caretOffset, c.caretOffset) << c.name;
        EXPECT_DOUBLE_EQ(placement.height, c.frame.height()) << c.name;
    }
}

TEST(PopoverPlacement, CaretPointsAtTheAnchorCentreWhileWithinItsLimit)
{
    const QRectF visibleFrame(0, 24, 1280, 776);
    // The panel's centre can range from 194 to 1086 here, so these anchors, 0 to 1274, go beyond
    // the caret's reach at both ends.
    for (qreal centre = 0; centre <= 1280; centre += 7) {
        const QRectF anchor(centre - 10, 0, 20, 24);
        const PopoverPlacement placement = PopoverPlacement::place(anchor, visibleFrame);
        const qreal apex = placement.frame.center().x() + placement.caretOffset;
        EXPECT_GE(placement.frame.left(), 8) << centre;
        EXPECT_LE(placement.frame.right(), 1272) << centre;
        // Measured from the frame as placed: centre 35 is 159 away from 194 and takes the limit,
        // while 42 is 152 away and must be met exactly.
        if (std::abs(centre - placement.frame.center().x()) <= 158)
            EXPECT_DOUBLE_EQ(apex, centre) << centre;
        else
            EXPECT_DOUBLE_EQ(std::abs(placement.caretOffset), 158) << centre;
    }
}

// The strip's own band is no bar to hang under: a panel for an icon in the desktop's bar goes
// right under that bar, over the strip; a panel for an item in the strip stays under the strip.
TEST(PopoverPlacement, OwnStripBandLeftOutForAnchorsElsewhere)
{
    const QRectF underStrip(0, 56, 1280, 744); // a 32-point bar, the strip's band under it
    // Ends at 56, where underStrip begins; leaving the band out moves the usable top up to 32.
    const QRectF strip(1100, 32, 180, 24);
    const struct {
        const char* name;
        QRectF anchor;
        QRectF visibleFrame;
        QRectF ownBand;
        qreal top;
    } cases[] = {
        {"point clicked in the bar: right under the bar", {1211, 15, 2, 2}, underStrip, strip, 32},
        {"icon rectangle in the bar", {1200, 0, 32, 32}, underStrip, strip, 35},
        {"item in the strip: under the strip", {1110, 32, 30, 24}, underStrip, strip, 59},
        {"no band reserved", {1211, 15, 2, 2}, underStrip, {}, 56},
        {"band a pixel off the frame's top (rounding)", {1211, 15, 2, 2}, {0, 57, 1280, 743}, strip, 32},
        {"band that does not end the frame's top: not ours to leave out", {1211, 15, 2, 2},
            {0, 80, 1280, 720}, strip, 80},
        {"panel at the bottom, the band at the top: unchanged", {1200, 772, 24, 24}, {0, 24, 1280, 746},
            {1100, 0, 180, 24}, 126},
    };
    for (const auto& c : cases) {
        const PopoverPlacement placement = PopoverPlacement::place(c.anchor, c.visibleFrame, c.ownBand);
        EXPECT_DOUBLE_EQ(placement.frame.top(), c.top) << c.name;
    }
}

// The caret is on the edge that faces the anchor: below the panel only where the panel lies wholly
// above it, as under a tray at the screen's bottom.
TEST(PopoverPlacement, CaretOnTheEdgeFacingTheAnchor)
{
    const struct {
        const char* name;
        QRectF anchor;
        QRectF visibleFrame;
        qreal top;
        // True needs the panel's bottom above the anchor's top: 126 + 636 = 762 clears a tray at
        // 772, but 156 + 636 = 792 covers an anchor at 700.
        bool below;
    } cases[] = {
        {"tray at the top", {1200, 0, 24, 24}, {0, 24, 1280, 776}, 27, false},
        {"tray at the bottom", {1200, 772, 24, 24}, {0, 0, 1280, 770}, 126, true},
        {"pointer in a bottom tray", {1199, 783, 2, 2}, {0, 0, 1280, 770}, 126, true},
        {"small screen, tray at the bottom", {900, 578, 20, 20}, {0, 0, 1024, 576}, 20, true},
        {"anchor low inside the work area: the panel covers it", {600, 700, 24, 24}, {0, 0, 1280, 800}, 156,
            false},
        {"short screen, pushed up over a top anchor", {500, 0, 24, 24}, {0, 0, 1024, 568}, 20, false},
        {"no anchor: under the work area's top, never over a bar", {}, {0, 24, 1280, 776}, 24, false},
    };
    for (const auto& c : cases) {
        const PopoverPlacement placement = PopoverPlacement::place(c.anchor, c.visibleFrame);
        EXPECT_DOUBLE_EQ(placement.frame.top(), c.top) << c.name;
        EXPECT_EQ(placement.caretBelow, c.below) << c.name;
    }
}

} // namespace
