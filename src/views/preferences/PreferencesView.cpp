/*
 * Lays out the preferences as a fixed sidebar beside a detail pane and swaps one tab page at a
 * time in the pane's scroll area. Sidebar clicks end in selectTab(), which marks the item,
 * rewrites the heading and replaces the page with the one contentFor() makes. Some pages get the
 * view itself and ask it for chips and cards. Both panes are built once and must exist before the
 * first selectTab(), which uses the pointers they set. Most child widgets are made without a
 * parent and get one when their layout is attached to a widget.
 */
#include "views/preferences/PreferencesView.h"

#include "engine/LaunchAtLoginManager.h"
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/preferences/AlertsTab.h"
#include "views/preferences/CardTogglePill.h"
#include "views/preferences/GeneralTab.h"
#include "views/preferences/LayoutModeCard.h"
#include "views/preferences/MenuBarTab.h"
#include "views/preferences/PerformanceTab.h"
#include "views/preferences/PrefsAnimation.h"
#include "views/preferences/PrefsPillButton.h"
#include "views/preferences/PrefsSidebarItem.h"
#include "views/preferences/PrefsSurface.h"
#include "views/preferences/PrefsText.h"
#include "views/preferences/PrefsWebLink.h"
#include "views/preferences/SelectableChip.h"
#include "views/preferences/VisualStyleCard.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/PastelPill.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QWidget* line(Qt::Orientation orientation)
{
    // Only the thin side is fixed, at 1 pixel; the layout that holds the divider stretches the
    // other.
    auto* divider = new PrefsSurface(&KestroTheme::dividerColor, 0);
    if (orientation == Qt::Vertical)
        divider->setFixedWidth(1);
    else
        divider->setFixedHeight(1);
    return divider;
}

} // namespace

PreferencesView::PreferencesView(MetricsStore& store, LaunchAtLoginManager& launchAtLogin,
    ProductPage productPage, std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(store.settings())
    , m_launchAtLogin(launchAtLogin)
    , m_productPage(std::move(productPage))
    , m_openUrl(std::move(openUrl))
{
    // PreferencesWindowController replaces this minimum with one fitted to the screen.
    setMinimumSize(760, 640);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(sidebar());
    root->addWidget(line(Qt::Vertical));
    root->addWidget(detailPane(), 1);
    selectTab(PrefsTab::menuBar);
}

std::function<void(const QUrl&)> PreferencesView::defaultOpenUrl()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QWidget* PreferencesView::sidebar()
{
    auto* bar = new PrefsSurface(&KestroTheme::neutralCardBg, 0);
    bar->setFixedWidth(204);
    auto* stack = new QVBoxLayout(bar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addSpacing(36);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 18);
    header->setSpacing(9);
    header->addWidget(new PastelIconBadge(QStringLiteral("waveform.path.ecg"), PastelTone::blue, true, 30));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* product = new QHBoxLayout;
    product->setSpacing(5);
    product->addWidget(new PrefsText(QStringLiteral("Mireval"),
        KestroTheme::roundedFont(14.5, QFont::DemiBold), &KestroTheme::textPrimary, PrefsText::Lines::one));
    product->addWidget(
        new PastelPill(QStringLiteral(MIREVAL_VERSION), PastelTone::blue, std::nullopt, 9.5, QFont::Medium));
    product->addStretch(1);
    names->addLayout(product);
    names->addWidget(new PrefsText(QStringLiteral("系统实时监控"),
        KestroTheme::roundedFont(10.5, QFont::Normal), &KestroTheme::textSecondary, PrefsText::Lines::one));
    header->addLayout(names, 1);
    stack->addLayout(header);

    auto* tabs = new QVBoxLayout;
    tabs->setContentsMargins(12, 0, 12, 0);
    tabs->setSpacing(5);
    // Every tab needs its entry in m_sidebarItems: sidebarItem() looks it up with at(), which
    // throws for a missing key, and selectTab() walks the same map to move the selection.
    for (const PrefsTab tab : allCases<PrefsTab>()) {
        auto* item = new PrefsSidebarItem(tab);
        connect(item, &QAbstractButton::clicked, this,
            [this, tab] { PrefsAnimation::run(PrefsAnimation::tabMs, [this, tab] { selectTab(tab); }); });
        m_sidebarItems[tab] = item;
        tabs->addWidget(item);
    }
    stack->addLayout(tabs);
    stack->addStretch(1);

    auto* footer = new PrefsSurface(&KestroTheme::rowSurfaceBg, 12);
    auto* footerStack = new QVBoxLayout(footer);
    footerStack->setContentsMargins(11, 11, 11, 11);
    footerStack->setSpacing(5);
    // The hardware is read once, while the sidebar is built; nothing here updates these two lines
    // afterwards.
    const HardwareProfile& hardware = m_store.hardwareProfile();
    footerStack->addWidget(new PrefsText(hardware.chipName, KestroTheme::roundedFont(11.5, QFont::DemiBold),
        &KestroTheme::textPrimary, PrefsText::Lines::one));
    footerStack->addWidget(new PrefsText(NumberText::integer(hardware.totalCores) + QStringLiteral(" 核 · ")
            + MetricFormatter::bytes(hardware.totalMemoryBytes),
        KestroTheme::roundedDigits(10.5, QFont::Normal), &KestroTheme::textSecondary, PrefsText::Lines::one));
    m_webLink = new PrefsWebLink(m_productPage.text);
    connect(m_webLink, &QAbstractButton::clicked, this, [this] {
        // The reference points into the view's own copy of the product page, so it holds for as
        // long as the view does. An invalid address makes the click do nothing, and the test on
        // m_openUrl is needed because calling an empty std::function throws.
        const QUrl& url = m_productPage.url;
        if (url.isValid() && m_openUrl)
            m_openUrl(url);
    });
    footerStack->addWidget(m_webLink);
    auto* footerRoom = new QHBoxLayout;
    footerRoom->setContentsMargins(12, 0, 12, 14);
    footerRoom->addWidget(footer);
    stack->addLayout(footerRoom);
    return bar;
}

QWidget* PreferencesView::detailPane()
{
    auto* pane = new PrefsSurface(&KestroTheme::popoverCanvas, 0);
    auto* stack = new QVBoxLayout(pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title
        = new PrefsText(QString(), KestroTheme::roundedFont(18, QFont::DemiBold), &KestroTheme::textPrimary);
    m_subtitle = new PrefsText(
        QString(), KestroTheme::roundedFont(11.5, QFont::Normal), &KestroTheme::textSecondary);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    // While the settings cannot be written, the changes hold for this run only; say so.
    m_saveProblem
        = new PrefsText(QStringLiteral("设置暂时无法写入磁盘（配置文件夹不可写）：更改在本次运行中仍然生效，"
                                       "恢复可写后的下一次更改会把全部设置一并保存。"),
            KestroTheme::roundedFont(11, QFont::Medium),
            ThemeColor::tone(PastelTone::red, ThemeColor::ToneRole::fg));
    m_saveProblem->setVisible(!m_settings.isSaved());
    // The label is the connection's context, so the connection ends with it. The signal carries
    // whether the settings are saved, hence the inversion.
    connect(&m_settings, &AppSettings::savedChanged, m_saveProblem,
        [this](bool saved) { m_saveProblem->setVisible(!saved); });
    titles->addWidget(m_saveProblem);
    header->addLayout(titles, 1);
    m_resetPill = new PrefsPillButton(QStringLiteral("恢复默认样式"), PastelTone::blue,
        QStringLiteral("arrow.counterclockwise"), 11, QFont::Medium);
    // The click changes settings only and does not rebuild the open page, which has to follow them
    // itself, as PerformanceTab does through AppSettings::changed.
    connect(m_resetPill, &QAbstractButton::clicked, this, [this] {
        PrefsAnimation::run(PrefsAnimation::resetMs, [this] { m_settings.resetVisualDefaults(); });
    });
    header->addWidget(m_resetPill, 0, Qt::AlignTop);
    stack->addLayout(header);
    stack->addWidget(line(Qt::Horizontal));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // With this bar off and the widget resizable, the content is laid out to the viewport's width
    // instead of scrolling sideways. The vertical bar is hidden too, but the wheel still scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* content = new PrefsSurface(&KestroTheme::popoverCanvas, 0);
    m_contentStack = new QVBoxLayout(content);
    m_contentStack->setContentsMargins(24, 15, 24, 15);
    m_contentStack->setSpacing(13);
    // The trailing stretch takes up spare height and keeps a short page at the top; selectTab()
    // inserts at index 0 to stay ahead of it.
    m_contentStack->addStretch(1);
    scroll->setWidget(content);
    stack->addWidget(scroll, 1);
    return pane;
}

void PreferencesView::selectTab(PrefsTab tab)
{
    // Choosing the shown tab again returns without rebuilding, so pointers into its page stay
    // valid. Before the first page exists that test is skipped: m_selectedTab starts out as
    // menuBar, and the constructor's call would otherwise leave the pane empty.
    const bool first = m_tabContent == nullptr;
    if (!first && tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    for (const auto& [itemTab, item] : m_sidebarItems)
        item->setSelected(itemTab == tab);
    const PrefsTabLook look = PrefsTabLook::of(tab);
    m_title->setText(title(tab));
    m_subtitle->setText(look.subtitle);
    m_resetPill->setVisible(look.showsResetPill);

    // The old page is destroyed at once, before the new one is built, so a pointer taken from
    // tabContent() dangles after a switch. m_tabContent itself dangles until the assignment below,
    // so code that builds a page must not read it.
    if (m_tabContent != nullptr) {
        m_contentStack->removeWidget(m_tabContent);
        delete m_tabContent;
    }
    m_tabContent = contentFor(tab);
    m_contentStack->insertWidget(0, m_tabContent);
}

QWidget* PreferencesView::contentFor(PrefsTab tab)
{
    // selectTab() inserts the result without a test, so each path has to return a page; alerts
    // shares the last return with any value outside the enum.
    switch (tab) {
    case PrefsTab::menuBar:
        return menuBarContent();
    case PrefsTab::general:
        return generalContent();
    case PrefsTab::performance:
        return performanceContent();
    case PrefsTab::alerts:
        break;
    }
    return alertsContent();
}

QWidget* PreferencesView::menuBarContent()
{
    // The page gets its parent when selectTab() inserts it into the layout. It keeps a reference
    // to this view for its building blocks, so it must not outlive the view.
    return new MenuBarTab(*this, m_store);
}

QWidget* PreferencesView::generalContent()
{
    return new GeneralTab(*this, m_settings, m_launchAtLogin);
}

QWidget* PreferencesView::performanceContent()
{
    return new PerformanceTab(*this, m_store);
}

QWidget* PreferencesView::alertsContent()
{
    return new AlertsTab(m_store);
}

SelectableChip* PreferencesView::selectableChip(
    const QString& title, bool isSelected, PastelTone tone, bool fullWidth, std::function<void()> action)
{
    // The chip is returned without a parent: the caller has to put it in a layout or give it one,
    // or nothing deletes it. The same holds for the three makers below.
    return new SelectableChip(title, isSelected, tone, fullWidth, std::move(action));
}

CardTogglePill* PreferencesView::cardTogglePill(
    const QString& title, const QString& icon, PastelTone tone, bool isOn, std::function<void(bool)> onChange)
{
    return new CardTogglePill(title, icon, tone, isOn, std::move(onChange));
}

LayoutModeCard* PreferencesView::layoutModeCard(
    MenuBarLayoutMode mode, const QString& title, const QString& desc, const QString& icon, PastelTone tone)
{
    // Unlike the chip and the pill, this card is given the settings themselves, so the caller
    // passes the mode it stands for and no callback.
    return new LayoutModeCard(m_settings, mode, title, desc, icon, tone);
}

VisualStyleCard* PreferencesView::visualStyleCard(
    DashboardVisualStyle style, const QString& title, const QString& desc, PastelTone tone)
{
    return new VisualStyleCard(m_settings, style, title, desc, tone);
}
