/*
 * Builds the menu-bar tab from four cards: the live preview, the layout choice, the options of the
 * chosen layout, and colour with opacity. Controls write straight to AppSettings and do not mark
 * themselves; its changed signal runs the page's refresh, and the callbacks given to follow copy
 * the settings back into the controls. Two parts are replaced instead of updated: the options card
 * when the layout changes, and the order row inside it when the single-icon list changes. Both
 * remember what they were built for, so other changes leave them alone.
 */
#include "views/preferences/MenuBarTab.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/ModuleDisplayStyle.h"
#include "models/NumberText.h"
#include "models/SingleIconBadgeMode.h"
#include "views/preferences/LayoutModeCard.h"
#include "views/preferences/LiveMenuBarPreview.h"
#include "views/preferences/OrderArrow.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/PrefsAnimation.h"
#include "views/preferences/PrefsRowDivider.h"
#include "views/preferences/PrefsSectionCard.h"
#include "views/preferences/PrefsSlider.h"
#include "views/preferences/PrefsSurface.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsToggleRow.h"
#include "views/preferences/SelectableChip.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

PrefsText* text(const QString& value, qreal size, QFont::Weight weight, ThemeColor color)
{
    return new PrefsText(value, KestroTheme::roundedFont(size, weight), color);
}

QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Hands back two things: the holder to place in a parent layout, and through `layout` the column
// to fill. The holder has no parent until the caller adds it somewhere.
QWidget* column(int spacing, QVBoxLayout** layout)
{
    auto* holder = new QWidget;
    *layout = new QVBoxLayout(holder);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return holder;
}

} // namespace

MenuBarTab::MenuBarTab(PreferencesView& view, MetricsStore& store, QWidget* parent)
    : PrefsTabPage(parent)
    , m_view(view)
    , m_store(store)
    , m_settings(store.settings())
{
    stack().addWidget(previewCard());
    stack().addWidget(layoutCard());
    // Remembered so that showOptionsCard can tell whether the card on screen still belongs to the
    // current layout.
    m_optionsMode = m_settings.layoutMode();
    m_optionsCard = optionsCard(m_optionsMode);
    stack().addWidget(m_optionsCard);
    stack().addWidget(colorCard());
    // The preview card was built above, so m_preview is set by the time this callback can run.
    follow(this, [this] {
        showOptionsCard();
        m_preview->refresh();
    });
    // One signal covers all settings, so a change made outside this tab reaches the controls by
    // the same path as a click in it.
    connect(&m_settings, &AppSettings::changed, this, &PrefsTabPage::refresh);
}

MenuBarTab::LayoutCardLook MenuBarTab::layoutCardLook(MenuBarLayoutMode mode)
{
    switch (mode) {
    case MenuBarLayoutMode::compactStack:
        return {QStringLiteral("融合双行显示项"), QStringLiteral("slider.horizontal.3"), PastelTone::green};
    case MenuBarLayoutMode::singleIcon:
        return {
            QStringLiteral("极简图标显示项与标识"), QStringLiteral("circle.circle.fill"), PastelTone::green};
    // The modular case leaves the switch to share the final return, which also gives a value
    // outside the enumeration a usable look.
    case MenuBarLayoutMode::modular:
        break;
    }
    return {QStringLiteral("独立模块与展示样式"), QStringLiteral("square.grid.3x2.fill"), PastelTone::purple};
}

QString MenuBarTab::colorStrategyLabel(MenuBarColorStrategy strategy)
{
    switch (strategy) {
    case MenuBarColorStrategy::monochromeAlways:
        return QStringLiteral("始终原生单色");
    case MenuBarColorStrategy::alertTintOnly:
        return QStringLiteral("常态单色 · 异常变色");
    case MenuBarColorStrategy::colorfulAlways:
        break;
    }
    return QStringLiteral("始终彩色标识");
}

int MenuBarTab::opacityPosition(double opacity)
{
    // std::clamp lets NaN through, and rounding a NaN gives no defined integer, so non-finite
    // values go to the left end first.
    if (!std::isfinite(opacity))
        return 0;
    // Rounding to the nearest stop, not truncating, makes this undo opacityAt exactly: a product
    // such as 28.999… still lands on stop 29.
    return static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * opacityPositions));
}

double MenuBarTab::opacityAt(int position)
{
    // The cast makes this a floating-point division; between two integers each stop but the last
    // would give 0.
    return std::clamp(position, 0, opacityPositions) / static_cast<double>(opacityPositions);
}

// The percentage is cut, not rounded: 0.876 reads 87%. A held 1.4 reads 100%, and NaN or an
// infinity reads 0%.
QString MenuBarTab::opacityText(double opacity)
{
    // The status items draw a held value outside 0...1 at the nearer end, and so does the pill.
    const double shown = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    // 0.29 × 100 is 28.999…; a hair's tolerance keeps a slider stop on its own percentage.
    return NumberText::integer(static_cast<int64_t>(std::trunc(shown * 100 + 1e-9))) + QStringLiteral("%");
}

PrefsSectionCard* MenuBarTab::previewCard()
{
    auto* card
        = new PrefsSectionCard(QStringLiteral("菜单栏预览"), QStringLiteral("sparkles"), PastelTone::blue);
    m_preview = new LiveMenuBarPreview(m_store);
    card->content().addWidget(m_preview);
    return card;
}

PrefsSectionCard* MenuBarTab::layoutCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("布局模式"), QStringLiteral("rectangle.3.group.fill"), PastelTone::purple);
    // The layout cards get no follow callback, because LayoutModeCard listens to layoutModeChanged
    // itself.
    auto* cards = row(10);
    cards->addWidget(m_view.layoutModeCard(MenuBarLayoutMode::compactStack, QStringLiteral("融合双行"),
        QStringLiteral("一栏同看多项 · 推荐"), QStringLiteral("rectangle.split.3x1.fill"), PastelTone::blue));
    cards->addWidget(m_view.layoutModeCard(MenuBarLayoutMode::singleIcon, QStringLiteral("极简图标"),
        QStringLiteral("形随数据 · 支持自由组合"), QStringLiteral("circle.circle.fill"), PastelTone::green));
    cards->addWidget(m_view.layoutModeCard(MenuBarLayoutMode::modular, QStringLiteral("独立模块"),
        QStringLiteral("自由拆分组合图标"), QStringLiteral("square.grid.2x2.fill"), PastelTone::purple));
    card->content().addLayout(cards);
    return card;
}

// Builds the controls of one layout only; those of the other two do not exist until their layout
// is chosen.
PrefsSectionCard* MenuBarTab::optionsCard(MenuBarLayoutMode mode)
{
    const LayoutCardLook look = layoutCardLook(mode);
    auto* card = new PrefsSectionCard(look.title, look.icon, look.tone);
    switch (mode) {
    case MenuBarLayoutMode::compactStack:
        card->content().addWidget(compactOptions());
        break;
    case MenuBarLayoutMode::singleIcon:
        card->content().addWidget(singleIconOptions());
        break;
    case MenuBarLayoutMode::modular:
        card->content().addWidget(modularOptions());
        break;
    }
    return card;
}

void MenuBarTab::showOptionsCard()
{
    // Most settings changes leave the layout as it is, and then the card must stay: rebuilding it
    // would replace the very control the user is working with.
    if (m_settings.layoutMode() == m_optionsMode)
        return;
    m_optionsMode = m_settings.layoutMode();
    // The position is read while the old card is still in the stack. Inserting the new card there
    // keeps it above the colour card; an index of -1 would append it below.
    const int index = stack().indexOf(m_optionsCard);
    // The old card may be the one whose control is being clicked; it goes once that is over.
    m_optionsCard->hide();
    m_optionsCard->deleteLater();
    m_optionsCard = optionsCard(m_optionsMode);
    stack().insertWidget(index, m_optionsCard);
}

QWidget* MenuBarTab::compactOptions()
{
    QVBoxLayout* layout = nullptr;
    QWidget* holder = column(0, &layout);
    // Each row is a pair of texts plus a getter and a setter of AppSettings, so a further switch
    // needs only another entry in the array.
    struct Switch {
        QString title;
        QString subtitle;
        bool (AppSettings::*get)() const;
        void (AppSettings::*set)(bool);
    };
    const Switch switches[] = {
        {QStringLiteral("附带显示芯片温度"), QStringLiteral("在中间栏实时显示 SoC 温度（约 +31pt）"),
            &AppSettings::compactShowTemp, &AppSettings::setCompactShowTemp},
        {QStringLiteral("附带显示风扇转速"),
            QStringLiteral("在温度下方以 rpm 单位融合显示主风扇转速（无风扇机型自动隐藏）"),
            &AppSettings::compactShowFan, &AppSettings::setCompactShowFan},
        {QStringLiteral("附带显示双行实时网速"),
            QStringLiteral("在右侧栏上下对齐显示 ↓ 下载与 ↑ 上传速率（约 +41pt）"),
            &AppSettings::compactShowNetwork, &AppSettings::setCompactShowNetwork},
    };
    bool first = true;
    for (const Switch& s : switches) {
        if (!first)
            layout->addWidget(new PrefsRowDivider);
        first = false;
        auto* toggle = new PrefsToggleRow(s.title, s.subtitle, (m_settings.*s.get)());
        // The setter is copied into the handler because the array is local and gone once this
        // method returns; a reference to `s` would dangle at the first click.
        connect(
            toggle, &PrefsToggleRow::toggled, this, [this, set = s.set](bool on) { (m_settings.*set)(on); });
        follow(toggle, [this, toggle, get = s.get] { toggle->setOn((m_settings.*get)()); });
        layout->addWidget(toggle);
    }
    return holder;
}

// Serves both the single-icon and the modular options; the two member pointers decide which list
// is changed and which is shown, and must belong to the same list. Chips stand in the fixed order
// of the available kinds, whatever order the list has.
QHBoxLayout* MenuBarTab::moduleChips(PastelTone tone, void (AppSettings::*toggle)(MenuBarModuleKind),
    const std::vector<MenuBarModuleKind>& (AppSettings::*chosen)() const)
{
    auto* chips = row(7);
    for (const MenuBarModuleKind kind : menuBarModuleKindAvailableCases()) {
        // The click only asks the settings to toggle the module. The chip's state comes from the
        // list afterwards, so a request that leaves the list unchanged leaves the chip unchanged
        // too.
        SelectableChip* chip = m_view.selectableChip(
            title(kind), false, tone, false, [this, toggle, kind] { std::invoke(toggle, m_settings, kind); });
        follow(chip, [this, chip, chosen, kind] {
            const auto& items = std::invoke(chosen, m_settings);
            chip->setSelected(std::find(items.begin(), items.end(), kind) != items.end());
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    return chips;
}

QWidget* MenuBarTab::singleIconOptions()
{
    QVBoxLayout* layout = nullptr;
    QWidget* holder = column(12, &layout);

    QVBoxLayout* modules = nullptr;
    QWidget* moduleBlock = column(6, &modules);
    modules->addWidget(
        text(QStringLiteral("选择要展示的极简图标（百分比为数字环，温度为液柱计，风扇为风叶转速，"
                            "网络为双行速率，电池为微胶囊）"),
            11.5, QFont::Medium, &KestroTheme::textSecondary));
    modules->addLayout(
        moduleChips(PastelTone::green, &AppSettings::toggleSingleIconItem, &AppSettings::singleIconItems));
    layout->addWidget(moduleBlock);
    layout->addWidget(new PrefsRowDivider);

    auto* badge = row(10);
    auto* badgeTexts = new QVBoxLayout;
    badgeTexts->setSpacing(2);
    badgeTexts->addWidget(
        text(QStringLiteral("圆环底部微标（C · M · G）"), 12, QFont::Medium, &KestroTheme::textPrimary));
    badgeTexts->addWidget(text(QStringLiteral("多个百分比圆环并排时在底部标注单字母，单色模式下也一眼分辨"),
        10.5, QFont::Normal, &KestroTheme::textSecondary));
    badge->addLayout(badgeTexts, 1);
    auto* badgeChips = row(6);
    // Each chip compares its own mode with the one setting, so choosing a mode clears the previous
    // chip without the chips knowing of each other.
    for (const SingleIconBadgeMode mode : allCases<SingleIconBadgeMode>()) {
        SelectableChip* chip = m_view.selectableChip(title(mode), false, PastelTone::blue, false,
            [this, mode] { m_settings.setSingleIconBadgeMode(mode); });
        follow(chip, [this, chip, mode] { chip->setSelected(m_settings.singleIconBadgeMode() == mode); });
        badgeChips->addWidget(chip);
    }
    badge->addLayout(badgeChips);
    layout->addLayout(badge);

    // The divider and the order row, while two or more modules are shown.
    QVBoxLayout* orderLayout = nullptr;
    m_orderRoom = column(0, &orderLayout);
    layout->addWidget(m_orderRoom);
    // This may be a rebuilt options card, and m_orderRow would then still point into the old one,
    // which is being deleted. Clearing both fields before the callback is registered makes
    // showOrderRow start afresh in the new room.
    m_orderItems.clear();
    m_orderRow = nullptr;
    follow(m_orderRoom, [this] { showOrderRow(); });
    return holder;
}

void MenuBarTab::showOrderRow()
{
    const std::vector<MenuBarModuleKind>& items = m_settings.singleIconItems();
    // The null test matters for an empty list: it equals the freshly cleared m_orderItems, and
    // without the test no row would be made.
    if (m_orderRow != nullptr && items == m_orderItems)
        return;
    // A copy, since `items` refers to the settings' own list and would change along with it,
    // leaving nothing to compare against next time.
    m_orderItems = items;
    // The cast holds because m_orderRoom comes from column, which installs a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(m_orderRoom->layout());
    if (m_orderRow != nullptr) {
        m_orderRow->hide();
        // The change may come from an arrow in this very row, whose clicked signal is still being
        // delivered, so deletion waits for the event loop; hiding takes the row off screen at
        // once.
        m_orderRow->deleteLater();
    }
    m_orderRow = orderRow();
    layout->addWidget(m_orderRow);
}

QWidget* MenuBarTab::orderRow()
{
    QVBoxLayout* layout = nullptr;
    QWidget* holder = column(12, &layout);
    const std::vector<MenuBarModuleKind> items = m_settings.singleIconItems();
    // With nothing to reorder the holder stays empty, divider included. It is still returned, so
    // m_orderRow is set and the unchanged-list test in showOrderRow keeps working.
    if (items.size() < 2)
        return holder;
    layout->setSpacing(0);
    layout->addWidget(new PrefsRowDivider);
    auto* line = row(8);
    line->addWidget(text(QStringLiteral("当前显示顺序"), 11.5, QFont::Medium, &KestroTheme::textSecondary));
    line->addStretch(1);
    auto* cells = row(6);
    for (std::size_t p = 0; p < items.size(); ++p) {
        const MenuBarModuleKind kind = items[p];
        auto* cell
            = new PrefsSurface(&KestroTheme::rowSurfaceBg, 8, ThemeColor(&KestroTheme::dividerColor), 0.75);
        auto* inside = new QHBoxLayout(cell);
        inside->setContentsMargins(8, 4, 8, 4);
        inside->setSpacing(4);
        // This helper borrows the loop's variables by reference, which is fine because it is
        // called only within the same pass. The click handler inside outlives the loop and
        // therefore copies kind and direction.
        const auto arrow = [&](const QString& symbol, int direction) {
            auto* button = new OrderArrow(
                symbol, title(kind) + (direction < 0 ? QStringLiteral(" ←") : QStringLiteral(" →")));
            // The module is named by its kind, not its position, so the handler does not depend on
            // an index. The moved list then comes back through changed and showOrderRow builds a
            // new row.
            connect(button, &QAbstractButton::clicked, this, [this, kind, direction] {
                PrefsAnimation::run(PrefsAnimation::optionCardMs,
                    [this, kind, direction] { m_settings.moveSingleIconItem(kind, direction); });
            });
            inside->addWidget(button);
        };
        // The ends get no arrow pointing outwards: of three modules, the first has only the right
        // arrow, the middle one both, the last only the left.
        if (p >= 1)
            arrow(QStringLiteral("chevron.left"), -1);
        inside->addWidget(new PrefsText(title(kind), KestroTheme::roundedFont(11, QFont::DemiBold),
            &KestroTheme::textPrimary, PrefsText::Lines::one));
        if (p + 1 < items.size())
            arrow(QStringLiteral("chevron.right"), +1);
        cells->addWidget(cell);
    }
    line->addLayout(cells);
    layout->addLayout(line);
    return holder;
}

QWidget* MenuBarTab::modularOptions()
{
    QVBoxLayout* layout = nullptr;
    QWidget* holder = column(12, &layout);

    QVBoxLayout* modules = nullptr;
    QWidget* moduleBlock = column(6, &modules);
    modules->addWidget(text(QStringLiteral("选择在菜单栏显示的模块（至少保留 1 项）"), 11.5, QFont::Medium,
        &KestroTheme::textSecondary));
    // Same chips as in the single-icon options, but bound to the modular list, so the two layouts
    // keep separate choices.
    modules->addLayout(
        moduleChips(PastelTone::blue, &AppSettings::toggleModularItem, &AppSettings::enabledModularItems));
    layout->addWidget(moduleBlock);
    layout->addWidget(new PrefsRowDivider);

    QVBoxLayout* styles = nullptr;
    QWidget* styleBlock = column(6, &styles);
    styles->addWidget(
        text(QStringLiteral("单模块呈现形式"), 11.5, QFont::Medium, &KestroTheme::textSecondary));
    auto* styleChips = row(7);
    // There is one style setting for the whole layout, so a chip here restyles all modules
    // together.
    for (const ModuleDisplayStyle style : allCases<ModuleDisplayStyle>()) {
        SelectableChip* chip = m_view.selectableChip(title(style), false, PastelTone::purple, false,
            [this, style] { m_settings.setModularStyle(style); });
        follow(chip, [this, chip, style] { chip->setSelected(m_settings.modularStyle() == style); });
        styleChips->addWidget(chip);
    }
    styleChips->addStretch(1);
    styles->addLayout(styleChips);
    layout->addWidget(styleBlock);
    return holder;
}

PrefsSectionCard* MenuBarTab::colorCard()
{
    auto* card = new PrefsSectionCard(
        QStringLiteral("色彩与透明度"), QStringLiteral("drop.halffull"), PastelTone::orange);
    auto* chips = row(8);
    for (const MenuBarColorStrategy strategy : allCases<MenuBarColorStrategy>()) {
        SelectableChip* chip = m_view.selectableChip(colorStrategyLabel(strategy), false, PastelTone::orange,
            true, [this, strategy] { m_settings.setColorStrategy(strategy); });
        follow(chip, [this, chip, strategy] { chip->setSelected(m_settings.colorStrategy() == strategy); });
        chips->addWidget(chip);
    }
    card->content().setSpacing(12);
    card->content().addLayout(chips);
    card->content().addWidget(new PrefsRowDivider);

    auto* opacity = row(12);
    opacity->addWidget(new PrefsText(QStringLiteral("菜单栏不透明度"),
        KestroTheme::roundedFont(12.5, QFont::Medium), &KestroTheme::textPrimary, PrefsText::Lines::one));
    // The slider works in whole stops from 0 to opacityPositions; opacityAt and opacityPosition
    // translate to and from the stored fraction.
    m_opacitySlider = new PrefsSlider(0, opacityPositions, PastelTone::blue);
    m_opacitySlider->setAccessibleName(QStringLiteral("菜单栏不透明度"));
    connect(m_opacitySlider, &PrefsSlider::moved, this,
        [this](int position) { m_settings.setMenuBarBackgroundOpacity(opacityAt(position)); });
    opacity->addWidget(m_opacitySlider, 1);
    m_opacityPill = new PastelPill(QString(), PastelTone::blue, std::nullopt, 11, QFont::DemiBold);
    opacity->addWidget(m_opacityPill);
    // Slider and pill are set from the same stored value in one callback, so they agree even when
    // the opacity changes elsewhere. Since each stop survives the trip to a fraction and back,
    // setting the position during a drag does not pull the handle off its stop.
    follow(m_opacitySlider, [this] {
        m_opacitySlider->setPosition(opacityPosition(m_settings.menuBarBackgroundOpacity()));
        m_opacityPill->setText(opacityText(m_settings.menuBarBackgroundOpacity()));
    });
    card->content().addLayout(opacity);
    return card;
}
