/*
 * Fixes how the settings enums are stored and shown: the raw value of each case, the inputs that
 * convert back, the declared order and a selection of titles. The typed suite runs one round-trip
 * check over every listed enum type, and the plain tests spell out the literal values. Both are
 * needed, because a changed stored text would still survive the round trip while values saved
 * under the old text would no longer convert.
 */
#include "models/AppAppearance.h"
#include "models/DashboardCardKind.h"
#include "models/DashboardVisualStyle.h"
#include "models/MenuBarColorStrategy.h"
#include "models/MenuBarLayoutMode.h"
#include "models/MenuBarModuleKind.h"
#include "models/ModuleDisplayStyle.h"
#include "models/RefreshIntervalPreset.h"
#include "models/SingleIconBadgeMode.h"
#include "models/TemperatureUnit.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// An empty fixture that only carries the enum type into the typed tests. A new settings enum is
// covered once it joins the type list below and offers allCases, rawValue and enumFromRaw.
template<typename E> class SettingsEnumTest : public ::testing::Test {
};

using SettingsEnums = ::testing::Types<MenuBarLayoutMode, SingleIconBadgeMode, MenuBarModuleKind,
    DashboardCardKind, ModuleDisplayStyle, MenuBarColorStrategy, TemperatureUnit, RefreshIntervalPreset,
    AppAppearance, DashboardVisualStyle>;
TYPED_TEST_SUITE(SettingsEnumTest, SettingsEnums);

// The inner loop stops before i, so each pair is compared once: three cases give 1 with 0, 2 with
// 0 and 2 with 1. Two cases sharing a stored value could not both be restored from it.
TYPED_TEST(SettingsEnumTest, EveryCaseConvertsBackFromItsStoredValueAndNoTwoShareOne)
{
    const auto cases = allCases<TypeParam>();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(enumFromRaw<TypeParam>(rawValue(cases[i])), cases[i]) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(rawValue(cases[i]), rawValue(cases[j])) << i << " and " << j;
    }
}

// Works for enums stored as text. RefreshIntervalPreset is stored as a number of seconds and is
// gathered separately.
template<typename E> std::vector<QString> storedValues()
{
    std::vector<QString> values;
    for (E value : allCases<E>())
        values.push_back(rawValue(value));
    return values;
}

std::vector<QString> texts(std::initializer_list<const char16_t*> values)
{
    std::vector<QString> result;
    for (const char16_t* value : values)
        result.push_back(QString::fromUtf16(value));
    return result;
}

// Whole lists are compared, so a changed order fails just as a changed text does.
TEST(SettingsEnums, CasesInDeclaredOrderWithTheirStoredValues)
{
    EXPECT_EQ(storedValues<MenuBarLayoutMode>(), texts({u"compactStack", u"singleIcon", u"modular"}));
    EXPECT_EQ(storedValues<SingleIconBadgeMode>(), texts({u"auto", u"always", u"none"}));
    EXPECT_EQ(storedValues<MenuBarModuleKind>(),
        texts({u"cpu", u"memory", u"thermal", u"fan", u"network", u"gpu", u"battery"}));
    EXPECT_EQ(storedValues<DashboardCardKind>(),
        texts({u"cpu", u"memory", u"thermal", u"gpu", u"network", u"disk", u"battery"}));
    EXPECT_EQ(storedValues<ModuleDisplayStyle>(),
        texts({u"valueOnly", u"iconAndValue", u"sparkline", u"bar", u"ring"}));
    EXPECT_EQ(storedValues<MenuBarColorStrategy>(), texts({u"monochrome", u"alertTintOnly", u"colorful"}));
    EXPECT_EQ(storedValues<TemperatureUnit>(), texts({u"C", u"F"}));
    EXPECT_EQ(storedValues<AppAppearance>(), texts({u"system", u"light", u"dark"}));
    EXPECT_EQ(storedValues<DashboardVisualStyle>(), texts({u"cleanPills", u"pastelCards"}));

    // Exact comparison is sound here because 0.5, 1, 2 and 5 have exact binary representations.
    std::vector<double> seconds;
    for (RefreshIntervalPreset preset : allCases<RefreshIntervalPreset>())
        seconds.push_back(rawValue(preset));
    EXPECT_EQ(seconds, (std::vector {0.5, 1.0, 2.0, 5.0}));
}

TEST(SettingsEnums, ConversionAcceptsExactlyTheStoredTexts)
{
    EXPECT_EQ(menuBarColorStrategyFromRaw(u"monochrome"), MenuBarColorStrategy::monochromeAlways);
    EXPECT_EQ(menuBarColorStrategyFromRaw(u"colorful"), MenuBarColorStrategy::colorfulAlways);
    EXPECT_EQ(menuBarColorStrategyFromRaw(u"alertTintOnly"), MenuBarColorStrategy::alertTintOnly);
    EXPECT_EQ(singleIconBadgeModeFromRaw(u"auto"), SingleIconBadgeMode::automatic);
    EXPECT_EQ(temperatureUnitFromRaw(u"C"), TemperatureUnit::celsius);
    EXPECT_EQ(menuBarModuleKindFromRaw(u"fan"), MenuBarModuleKind::fan);
    EXPECT_EQ(dashboardCardKindFromRaw(u"disk"), DashboardCardKind::disk);

    // Case names that differ from the stored value, other spellings, titles and neighbours' values.
    EXPECT_EQ(menuBarColorStrategyFromRaw(u"monochromeAlways"), std::nullopt);
    EXPECT_EQ(menuBarColorStrategyFromRaw(u"colorfulAlways"), std::nullopt);
    EXPECT_EQ(singleIconBadgeModeFromRaw(u"automatic"), std::nullopt);
    EXPECT_EQ(temperatureUnitFromRaw(u"c"), std::nullopt);
    EXPECT_EQ(temperatureUnitFromRaw(u"celsius"), std::nullopt);
    EXPECT_EQ(temperatureUnitFromRaw(u"摄氏度 (°C)"), std::nullopt);
    EXPECT_EQ(menuBarModuleKindFromRaw(u"CPU"), std::nullopt);
    // The two kind enums share most texts, but "fan" belongs only to the menu bar modules and
    // "disk" only to the dashboard cards. A lookup in the wrong table would show up here.
    EXPECT_EQ(menuBarModuleKindFromRaw(u"disk"), std::nullopt);
    EXPECT_EQ(dashboardCardKindFromRaw(u"fan"), std::nullopt);
    EXPECT_EQ(menuBarLayoutModeFromRaw(u""), std::nullopt);
    EXPECT_EQ(menuBarLayoutModeFromRaw(u" modular"), std::nullopt);
    // The comparison must use the full length: one that stopped at the zero character would accept
    // this as "system".
    EXPECT_EQ(appAppearanceFromRaw(QStringLiteral("system") + QChar(u'\0')), std::nullopt);
}

// Seconds must match exactly, with no rounding to the nearest preset: 3.0 becomes neither 2 nor 5,
// and even 2.0000000001 is refused.
TEST(SettingsEnums, RefreshIntervalConvertsFromItsSecondsOnly)
{
    EXPECT_EQ(refreshIntervalPresetFromRaw(0.5), RefreshIntervalPreset::fast);
    EXPECT_EQ(refreshIntervalPresetFromRaw(1), RefreshIntervalPreset::standard);
    EXPECT_EQ(refreshIntervalPresetFromRaw(2), RefreshIntervalPreset::balanced);
    EXPECT_EQ(refreshIntervalPresetFromRaw(5), RefreshIntervalPreset::powerSaver);
    for (double seconds : {3.0, 0.25, 10.0, 0.0, -1.0, 2.0000000001})
        EXPECT_EQ(refreshIntervalPresetFromRaw(seconds), std::nullopt) << seconds;
}

// The full and short titles are separate: the full one for singleIcon continues with a parenthesis
// that the short one leaves out.
TEST(SettingsEnums, TitlesAreTheFixedLabels)
{
    EXPECT_EQ(title(MenuBarLayoutMode::singleIcon), QStringLiteral("极简图标（单图标 26pt · 支持组合）"));
    EXPECT_EQ(shortTitle(MenuBarLayoutMode::singleIcon), QStringLiteral("极简图标"));
    EXPECT_EQ(shortTitle(MenuBarLayoutMode::compactStack), QStringLiteral("融合双行"));
    EXPECT_EQ(title(SingleIconBadgeMode::automatic), QStringLiteral("多环自动"));
    EXPECT_EQ(title(MenuBarModuleKind::memory), QStringLiteral("内存"));
    EXPECT_EQ(title(ModuleDisplayStyle::iconAndValue), QStringLiteral("标签 + 数值"));
    EXPECT_EQ(title(TemperatureUnit::fahrenheit), QStringLiteral("华氏度 (°F)"));
    EXPECT_EQ(title(AppAppearance::system), QStringLiteral("跟随系统"));
    EXPECT_EQ(title(DashboardVisualStyle::cleanPills), QStringLiteral("纯白画布 + 糖果胶囊（推荐）"));
}

TEST(SettingsEnums, EveryModuleIsOffered)
{
    EXPECT_EQ(menuBarModuleKindAvailableCases(), allCases<MenuBarModuleKind>());
    // The count is checked too, since the comparison above would still hold if a module vanished
    // from both lists.
    EXPECT_EQ(menuBarModuleKindAvailableCases().size(), 7u);
}

} // namespace
