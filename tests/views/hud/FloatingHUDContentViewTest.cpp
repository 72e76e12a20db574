#include "views/hud/FloatingHUDContentView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/theme/KestroTheme.h"

#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class Rig : public FakeMachine {
public:
    Rig()
    {
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        view = std::make_unique<FloatingHUDContentView>(*store, [] {});
        view->resize(view->sizeHint());
    }

    ~Rig() { KestroTheme::setDarkAppearance(false); }

    // The view drawn at `ratio` over nothing.
    QImage draw(qreal ratio = 1) const
    {
        QImage image((QSizeF(view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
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
        EXPECT_NEAR(drawn.alphaF(), over(KestroTheme::popoverCanvas(), opacity).alphaF(), 0.01);
    }
    EXPECT_EQ(rig.draw().pixelColor(0, 0).alpha(), 0) << "the corners are rounded off";
}

TEST(FloatingHUDContentView, FollowsAChangeOfAppearanceWithoutBeingTold)
{
    Rig rig;
    rig.settings->setHudOpacity(1);
    const QColor light = rig.draw(2).pixelColor(canvas * 2);
    KestroTheme::setDarkAppearance(true);
    const QColor dark = rig.draw(2).pixelColor(canvas * 2);
    EXPECT_NE(light.rgba(), dark.rgba());
    const QColor expected = KestroTheme::popoverCanvas();
    EXPECT_NEAR(dark.redF() / dark.alphaF(), expected.redF(), 0.01);
    EXPECT_NEAR(dark.blueF() / dark.alphaF(), expected.blueF(), 0.01);
}

TEST(FloatingHUDContentView, CloseButtonLiesAtTheHeaderRight)
{
    Rig rig;
    const QRectF close = rig.view->closeButtonRect();
    EXPECT_NEAR(close.right(), 296 - 11, 0.01);
    EXPECT_GE(close.top(), 11);
    EXPECT_LT(close.bottom(), FloatingHUDContentView::tileRect(0).top());
}

} // namespace
