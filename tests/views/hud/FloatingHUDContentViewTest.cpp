/*
 * Draws the HUD's content over a faked machine and checks its size, its colours and which parts of
 * it are repainted. Some tests render the view into an image and read single pixels; the repaint
 * test shows it in a window, logs the regions of its paint events and reads the colours back from
 * the screen. Values reach the view through the store, which samples the fake machine when the
 * fake queue is run. The light or dark appearance is global to the process, so the rig puts it
 * back to light.
 */
#include "views/hud/FloatingHUDContentView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/theme/KestroTheme.h"

#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds the chain from settings to store to view. Each is built over the one before, and the
// members are declared in that order so that they are destroyed in reverse, the view first.
class Rig : public FakeMachine {
public:
    Rig()
    {
        // One processor with default counts, the base from which the load of a later sample is
        // measured.
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        view = std::make_unique<FloatingHUDContentView>(*store, [] {});
        view->resize(view->sizeHint());
    }

    // The appearance outlives the rig; without this a test that went dark would leave the next one
    // dark, also when an assertion ends it early.
    ~Rig() { KestroTheme::setDarkAppearance(false); }

    // The view drawn at `ratio` over nothing.
    QImage draw(qreal ratio = 1) const
    {
        // Sized in device pixels: at ratio 2 the 296 points of width become 592 pixels, while the
        // painter goes on counting in points.
        QImage image((QSizeF(view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, and the alpha read later must come from the view
        // alone.
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    }

    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    std::unique_ptr<FloatingHUDContentView> view;
};

// A point on the bare canvas: inside the padding, below the rounded corner.
const QPoint canvas(5, 60);

QColor over(const QColor& color, double opacity)
{
    QColor expected = color;
    expected.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return expected;
}

TEST(FloatingHUDContentView, IsTheHUDWidthAndDrawnAtTheHUDOpacity)
{
    Rig rig;
    EXPECT_EQ(rig.view->width(), 296);
    for (const double opacity : {1.0, 0.92, 0.5}) {
        SCOPED_TRACE(opacity);
        rig.settings->setHudOpacity(opacity);
        const QColor drawn = rig.draw().pixelColor(canvas);
        // Alpha is stored in 8 bits, in steps of about 0.004, so 0.01 allows for rounding.
        EXPECT_NEAR(drawn.alphaF(), over(KestroTheme::popoverCanvas(), opacity).alphaF(), 0.01);
    }
    EXPECT_EQ(rig.draw().pixelColor(0, 0).alpha(), 0) << "the corners are rounded off";
}

TEST(FloatingHUDContentView, FollowsAChangeOfAppearanceWithoutBeingTold)
{
    Rig rig;
    rig.settings->setHudOpacity(1);
    // Pixels are addressed in device pixels, so the point (5, 60) is read at (10, 120).
    const QColor light = rig.draw(2).pixelColor(canvas * 2);
    KestroTheme::setDarkAppearance(true);
    // Nothing was called on the view since the change: it has to read the theme's colours while
    // painting.
    const QColor dark = rig.draw(2).pixelColor(canvas * 2);
    EXPECT_NE(light.rgba(), dark.rgba());
    const QColor expected = KestroTheme::popoverCanvas();
    EXPECT_NEAR(dark.redF() / dark.alphaF(), expected.redF(), 0.01);
    EXPECT_NEAR(dark.blueF() / dark.alphaF(), expected.blueF(), 0.01);
}

// The areas the view was asked to paint, as it is shown.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& view) { view.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        // Not consumed, so the view still gets the event and paints.
        return false;
    }

    // One update may arrive as several paint events, so their regions are joined before a point is
    // looked up.
    QRegion all() const
    {
        QRegion sum;
        for (const QRegion& region : regions)
            sum += region;
        return sum;
    }

    std::vector<QRegion> regions;
};

// A sample repaints the tiles and the row below them, and sends only those to the server; the
// header too when its dot changes grade, and all of it when the theme's colours changed.
TEST(FloatingHUDContentView, ASampleRepaintsTheHeaderOnlyWhenItChanged)
{
    Rig rig;
    rig.settings->setHudOpacity(1);
    PaintLog log(*rig.view);
    rig.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.view.get()));
    // The first showing paints too; it has to be over before a sample's own paints are logged.
    QTRY_VERIFY(!log.regions.empty());
    const auto sample = [&] {
        log.regions.clear();
        rig.store->sampleOnce(true);
        rig.queue.runAll();
        QTRY_VERIFY(!log.regions.empty());
        QCoreApplication::processEvents(); // a repaint the paint asked for
    };
    const QPoint header(14, 16); // the grade's dot
    const QPoint tile = FloatingHUDContentView::tileRect(1).center().toPoint();
    const QPoint footer(20, static_cast<int>(FloatingHUDContentView::contentHeight() - 14));
    const QPoint rim = canvas; // beside the tiles
    const auto shown = [&](QPoint at) {
        // Taken from the screen, since render would draw the whole view afresh and hide a part
        // that was left stale.
        return rig.view->screen()->grabWindow(rig.view->winId()).toImage().pixelColor(at);
    };

    // The processor's counts have not moved, so the dot keeps its grade and the header is left
    // alone.
    sample();
    EXPECT_FALSE(log.all().contains(header));
    EXPECT_TRUE(log.all().contains(tile));
    EXPECT_TRUE(log.all().contains(footer));

    const QColor calmDot = shown(header);
    // All ticks added since the last sample are user ticks, 1000 of 1000, which makes the usage
    // about 100 and changes the dot's grade.
    rig.mach.ticks = std::vector<MachHost::ProcessorTicks> {{.user = 1000}};
    sample();
    EXPECT_GE(rig.store->cpu().totalUsage, 99);
    EXPECT_TRUE(log.all().contains(header));
    EXPECT_NE(shown(header), calmDot);

    const QColor lightRim = shown(rim);
    KestroTheme::setDarkAppearance(true);
    sample();
    EXPECT_TRUE(log.all().contains(rim));
    EXPECT_GT(lightRim.lightnessF(), 0.7);
    EXPECT_LT(shown(rim).lightnessF(), 0.3);
}

TEST(FloatingHUDContentView, CloseButtonLiesAtTheHeaderRight)
{
    Rig rig;
    const QRectF close = rig.view->closeButtonRect();
    // The right edge lies 11 points inside the width: 296 - 11 = 285.
    EXPECT_NEAR(close.right(), 296 - 11, 0.01);
    EXPECT_GE(close.top(), 11);
    EXPECT_LT(close.bottom(), FloatingHUDContentView::tileRect(0).top());
}

} // namespace
