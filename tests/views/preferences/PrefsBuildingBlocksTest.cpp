/*
 * Checks the small controls the preferences tabs are made of, apart from the window itself:
 * keyboard order and use, selection that follows the settings, animation, size and the contrast of
 * the switch. Panel puts one control of each kind into an active window and records what their
 * callbacks report; other tests build single widgets on the stack. Key events go straight to a
 * widget through press(), and colours are read from a rendered image. The theme's dark or light
 * appearance is shared by the whole process, so a test that changes it has to put it back.
 */
#include "models/AppSettings.h"
#include "views/preferences/CardTogglePill.h"
#include "views/preferences/LayoutModeCard.h"
#include "views/preferences/PrefsAnimation.h"
#include "views/preferences/PrefsRowDivider.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsSwitch.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/preferences/SelectableChip.h"
#include "views/preferences/VisualStyleCard.h"
#include "views/theme/KestroTheme.h"

#include "FakeKeyValueStore.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// Sends both halves of a key stroke, because a Qt button clicks on the release of Space, not on
// its press. Space also carries its text, as a real key event would.
void press(QWidget& target, int key)
{
    QKeyEvent down(
        QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QKeyEvent up(
        QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(&target, &down);
    QApplication::sendEvent(&target, &up);
}

// The contrast ratio of two opaque colours, from their relative luminances.
double contrast(QColor a, QColor b)
{
    // Each channel is made linear before weighting, since stored colour values are not
    // proportional to light. White has luminance 1 and black 0, which gives (1 + 0.05) / (0 +
    // 0.05) = 21; two equal colours give 1.
    const auto luminance = [](QColor c) {
        const auto channel
            = [](float v) { return v <= 0.04045F ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A switch drawn on the section card's colour.
QImage switchOnCard(bool on)
{
    PrefsSwitch button;
    button.setChecked(on);
    QImage image(button.size(), QImage::Format_ARGB32);
    // The image is filled with the card's colour first, and DrawChildren alone leaves out the
    // widget's own window background, so pixels the switch does not paint keep that colour.
    image.fill(KestroTheme::neutralCardBg());
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A section card holding one control of each kind, in a shown, active window.
class Panel {
public:
    // The controls are parented to the window through the card's layout, so the raw pointers below
    // stay valid as long as the window does and must not be deleted.
    Panel()
    {
        auto* layout = new QVBoxLayout(&window);
        auto* card = new PrefsSectionCard(QStringLiteral("卡片"), QStringLiteral("cpu"), PastelTone::blue);
        layout->addWidget(card);
        row = new PrefsToggleRow(QStringLiteral("标题"), QStringLiteral("说明"), false);
        QObject::connect(row, &PrefsToggleRow::toggled, [this](bool on) { toggles.push_back(on); });
        card->content().addWidget(row);
        card->content().addWidget(new PrefsRowDivider);
        chip = new SelectableChip(
            QStringLiteral("摄氏度 (°C)"), false, PastelTone::blue, false, [this] { ++chipActions; });
        card->content().addWidget(chip);
        pill = new CardTogglePill(QStringLiteral("GPU"), QStringLiteral("cpu"), PastelTone::purple, true,
            [this](bool on) { pillRequests.push_back(on); });
        card->content().addWidget(pill);
        layoutCard = new LayoutModeCard(settings, MenuBarLayoutMode::modular, QStringLiteral("独立模块"),
            QStringLiteral("说明"), QStringLiteral("square.grid.2x2"), PastelTone::green);
        card->content().addWidget(layoutCard);
        window.show();
        // Keyboard focus is reported only for the active window; without activation
        // QApplication::focusWidget() would stay null.
        QApplication::setActiveWindow(&window);
        window.activateWindow();
    }

    FakeKeyValueStore defaults;
    // Declared before window, so that it outlives the layout card, which is built on these
    // settings and destroyed with the window.
    AppSettings settings {defaults};
    QWidget window;
    PrefsToggleRow* row;
    SelectableChip* chip;
    CardTogglePill* pill;
    LayoutModeCard* layoutCard;
    std::vector<bool> toggles;
    int chipActions = 0;
    std::vector<bool> pillRequests;
};

TEST(PrefsBuildingBlocks, TabReachesEveryControlInOrderAndSpaceUsesIt)
{
    Panel panel;
    // The walk starts at the inner switch, since the row's switch is what takes the focus. From
    // there Tab goes to the chip, past the divider.
    panel.row->switchButton().setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &panel.row->switchButton());

    press(panel.row->switchButton(), Qt::Key_Space);
    EXPECT_TRUE(panel.row->isOn());
    EXPECT_EQ(panel.toggles, std::vector<bool> {true});

    press(*QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel.chip);
    press(*panel.chip, Qt::Key_Space);
    EXPECT_EQ(panel.chipActions, 1);
    EXPECT_FALSE(panel.chip->isSelected()) << "the caller decides the selection";

    press(*QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel.pill);
    press(*panel.pill, Qt::Key_Space);
    // The pill was built switched on, so using it asks for the opposite, false.
    EXPECT_EQ(panel.pillRequests, std::vector<bool> {false});

    press(*QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel.layoutCard);
    press(*panel.layoutCard, Qt::Key_Space);
    EXPECT_EQ(panel.settings.layoutMode(), MenuBarLayoutMode::modular);
    EXPECT_TRUE(panel.layoutCard->isSelected());

    // Backtab goes one step back, from the layout card to the pill.
    press(*QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), panel.pill);
}

TEST(PrefsBuildingBlocks, OptionCardsFollowTheSettingsAndWriteAgainWhenSelected)
{
    FakeKeyValueStore defaults;
    AppSettings settings(defaults);
    // Both cards share one settings object, so choosing one has to clear the other without any
    // code here linking them.
    VisualStyleCard clean(settings, DashboardVisualStyle::cleanPills, QStringLiteral("a"),
        QStringLiteral("b"), PastelTone::blue);
    VisualStyleCard pastel(settings, DashboardVisualStyle::pastelCards, QStringLiteral("c"),
        QStringLiteral("d"), PastelTone::purple);
    EXPECT_TRUE(clean.isSelected());
    EXPECT_FALSE(pastel.isSelected());

    pastel.click();
    EXPECT_EQ(settings.visualStyle(), DashboardVisualStyle::pastelCards);
    EXPECT_TRUE(pastel.isSelected());
    EXPECT_FALSE(clean.isSelected());

    // The count is taken after the first choice, so the difference comes from the repeated click
    // alone.
    const int writes = defaults.writeCount();
    pastel.click();
    EXPECT_EQ(defaults.writeCount(), writes + 1) << "choosing the selected card stores again";
    EXPECT_TRUE(pastel.isSelected());

    settings.setVisualStyle(DashboardVisualStyle::cleanPills);
    EXPECT_TRUE(clean.isSelected()) << "a change made elsewhere shows too";
    EXPECT_EQ(clean.selection(), 1.0) << "and at once, outside the preferences' animations";
}

TEST(PrefsBuildingBlocks, SelectionAnimatesOnlyInsideAnAnimatedChange)
{
    SelectableChip chip(QStringLiteral("x"), false, PastelTone::blue, false, {});
    PrefsAnimation::run(PrefsAnimation::chipMs, [&] { chip.setSelected(true); });
    EXPECT_TRUE(chip.isSelected());
    EXPECT_LT(chip.selection(), 1.0) << "still on its way";
    // Set outside run(), the value jumps to its end at once, even though the animated change has
    // not finished.
    chip.setSelected(false);
    EXPECT_EQ(chip.selection(), 0.0);
}

TEST(PrefsBuildingBlocks, ChipHugsItsTextOrFillsTheWidth)
{
    const QString title = QStringLiteral("2.0s 均衡");
    SelectableChip hugging(title, false, PastelTone::blue, false, {});
    SelectableChip selected(title, true, PastelTone::blue, false, {});
    const auto width = [&](QFont::Weight weight) {
        // The text's advance plus 22, rounded up so that no part of a pixel is lost: an advance of
        // 60.3 gives 82.3 and so 83. The weight counts too, as a selected chip is set in DemiBold
        // and an unselected one in Medium.
        return qCeil(QFontMetricsF(KestroTheme::roundedFont(11.5, weight)).horizontalAdvance(title) + 22);
    };
    EXPECT_EQ(hugging.sizeHint().width(), width(QFont::Medium));
    EXPECT_EQ(selected.sizeHint().width(), width(QFont::DemiBold));
    EXPECT_EQ(hugging.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    SelectableChip wide(title, false, PastelTone::blue, true, {});
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&wide);
    holder.resize(400, 60);
    holder.show();
    EXPECT_EQ(wide.width(), 400);
    // Both widgets live on the stack and holder is destroyed first. As its child, wide would be
    // deleted by it and then destroyed a second time, so it is detached here.
    layout->removeWidget(&wide);
    wide.setParent(nullptr);
}

TEST(PrefsBuildingBlocks, OffSwitchStandsOutFromTheLightCardAndKeepsItsDarkLook)
{
    // The track runs 28 by 16 from (2, 2); the knob, 13 across, sits 1.5 inside its left end while off.
    const QPoint knobCentre(10, 10);
    // The appearance is set before the card colour is read and the switch drawn, because both
    // depend on it.
    KestroTheme::setDarkAppearance(false);
    const QColor card = KestroTheme::neutralCardBg();
    const QImage light = switchOnCard(false);
    double rim = 0;
    // The off knob ends at 2 + 1.5 + 13 = 16.5, so the columns from 20 on hold only track and
    // card. The strongest contrast among them counts, which lets a thin outline pass while the
    // track's fill stays pale.
    for (int x = 20; x < light.width(); ++x)
        rim = std::max(rim, contrast(light.pixelColor(x, knobCentre.y()), card));
    EXPECT_GE(rim, 3.0) << "the track's end";
    EXPECT_GE(contrast(light.pixelColor(knobCentre), card), 3.0) << "the knob";

    KestroTheme::setDarkAppearance(true);
    const QImage dark = switchOnCard(false);
    EXPECT_EQ(dark.pixelColor(knobCentre), QColor(Qt::white)) << "the white knob";
    // Column 24 lies inside the track, which ends at 30, and clear of the knob.
    EXPECT_EQ(dark.pixelColor(24, knobCentre.y()), KestroTheme::neutralSubtleBg()) << "the quiet track";
    // Back to light, so that later tests in this process do not inherit the dark appearance.
    KestroTheme::setDarkAppearance(false);
}

} // namespace
