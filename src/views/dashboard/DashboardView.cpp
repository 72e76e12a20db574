/*
 * Stacks a header, a scrolling column of cards and a footer, and keeps them in step with the store
 * and the settings. Change signals mark the affected parts in m_dirty; a visible view refreshes at
 * once, a hidden one gathers the marks until it is shown. A refresh reads current values, so it
 * does not matter how many signals came before it. Clicks go the other way: they change the store
 * or the settings or run a callback, and the observed signals bring the display along. The hovered
 * action feeds both the header buttons and the tooltip.
 */
#include "views/dashboard/DashboardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "views/dashboard/BatteryCardView.h"
#include "views/dashboard/CPUCardView.h"
#include "views/dashboard/DashboardFooterBar.h"
#include "views/dashboard/DashboardHeaderBar.h"
#include "views/dashboard/DiskCardView.h"
#include "views/dashboard/ExpandedBinding.h"
#include "views/dashboard/GPUCardView.h"
#include "views/dashboard/HeaderActionButton.h"
#include "views/dashboard/HeaderTooltipBadge.h"
#include "views/dashboard/MemoryCardView.h"
#include "views/dashboard/MetricCardContainer.h"
#include "views/dashboard/NetworkCardView.h"
#include "views/dashboard/PlainTextButton.h"
#include "views/dashboard/ProcessListView.h"
#include "views/dashboard/ThermalCardView.h"
#include "views/theme/KestroTheme.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What a card frame shows before its card fills it: title, symbol and the tone of a normal grade.
struct CardSlot {
    DashboardCardKind kind;
    const char16_t* title;
    const char16_t* icon;
    PastelTone tone;
};

// refresh walks this table to show or hide the cards, so a kind without a row here would never
// have its visibility updated.
constexpr std::array<CardSlot, 7> cardSlots {{
    {DashboardCardKind::cpu, u"CPU 处理器", u"cpu.fill", PastelTone::blue},
    {DashboardCardKind::memory, u"内存 Memory", u"memorychip.fill", PastelTone::purple},
    {DashboardCardKind::thermal, u"温度与散热", u"thermometer.high", PastelTone::green},
    {DashboardCardKind::gpu, u"GPU 图形处理器", u"display", PastelTone::purple},
    {DashboardCardKind::network, u"网络 Network", u"paperplane.fill", PastelTone::blue},
    {DashboardCardKind::disk, u"磁盘存储与 I/O", u"internaldrive.fill", PastelTone::blue},
    {DashboardCardKind::battery, u"电池与电源", u"battery.100percent", PastelTone::green},
}};

constexpr qreal columnHorizontalPadding = 13;
constexpr qreal columnTopPadding = 2;
constexpr qreal columnBottomPadding = 10;
constexpr int cardSpacing = 7;
// The tooltip badge hangs this far below the header's bottom edge.
constexpr qreal tooltipDrop = 22;
// The panel's first height (632) less the caret and the bubble's bottom padding.
constexpr int initialHeight = 632 - 11;

// Changing the column's width or its side padding alone stops the build here instead of letting
// the two widths drift apart. A column of 364 would leave 364 - 26 = 338.
static_assert(ProcessListPainter::naturalWidth == DashboardView::columnWidth - 2 * columnHorizontalPadding,
    "the process list's natural width is the column's less its sides");

} // namespace

// The store and the settings are kept by reference and used by later clicks and refreshes, so both
// must outlive the view. The three callbacks may be empty; each is tested before it is called.
DashboardView::DashboardView(MetricsStore& store, AppSettings& settings, std::function<void()> toggleHUD,
    std::function<void()> openPreferences, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , onToggleHUD(std::move(toggleHUD))
    , onOpenPreferences(std::move(openPreferences))
    , onQuit(std::move(quit))
    , m_store(store)
    , m_settings(settings)
    , m_header(new DashboardHeaderBar(this))
    , m_scrollArea(new QScrollArea(this))
    , m_column(new QWidget)
    , m_footer(new DashboardFooterBar(this))
    , m_tooltip(new HeaderTooltipBadge(this))
{
    setFixedWidth(columnWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_scrollArea, 1);
    layout->addSpacing(1); // the divider, painted by the view
    layout->addWidget(m_footer);

    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls inside, not to the column that scrolls them.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    // The column gets its layout before setWidget, as Qt requires: with a layout added later the
    // column would not show. setWidget also takes ownership of m_column, which was created without
    // a parent.
    buildColumn();
    m_scrollArea->setWidget(m_column);
    // The bubble behind shows through: the scroll area paints no background of its own.
    m_scrollArea->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // setWidget turns this property on for the widget it takes, so clearing it works only after
    // that call.
    m_column->setAutoFillBackground(false);

    m_header->setChipName(m_store.hardwareProfile().chipName);
    const std::array actions {HeaderAction::expandAll, HeaderAction::hud, HeaderAction::preferences};
    for (const HeaderAction action : actions) {
        HeaderActionButton* button = m_header->button(action);
        connect(
            button, &HeaderActionButton::pointerEntered, this, [this, action] { pointerEntered(action); });
        connect(button, &HeaderActionButton::pointerLeft, this, [this, action] { pointerLeft(action); });
    }
    // This symbol never changes, so it is set once; refresh sets those of the other two buttons,
    // which depend on state.
    m_header->button(HeaderAction::preferences)->setSymbols({QStringLiteral("gearshape.fill")}, 11, 0);
    connect(m_header->button(HeaderAction::expandAll), &HeaderActionButton::clicked, this,
        &DashboardView::expandOrCollapseAll);
    connect(m_header->button(HeaderAction::hud), &HeaderActionButton::clicked, this, [this] {
        if (onToggleHUD)
            onToggleHUD();
    });
    connect(m_header->button(HeaderAction::preferences), &HeaderActionButton::clicked, this, [this] {
        if (onOpenPreferences)
            onOpenPreferences();
    });
    // Reads the state at the moment of the click, so the button needs no copy of it. The new
    // caption arrives through isPausedChanged.
    connect(m_footer->pauseButton(), &PlainTextButton::clicked, this,
        [this] { m_store.setPaused(!m_store.isPaused()); });
    connect(m_footer->quitButton(), &PlainTextButton::clicked, this, [this] {
        if (onQuit)
            onQuit();
    });

    observe();
    // Called directly, past the visibility test in invalidate, so parts already marked are applied
    // before the view is first shown.
    refresh();
}

DashboardView::~DashboardView() = default;

void DashboardView::buildColumn()
{
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(static_cast<int>(columnHorizontalPadding), static_cast<int>(columnTopPadding),
        static_cast<int>(columnHorizontalPadding), static_cast<int>(columnBottomPadding));
    column->setSpacing(cardSpacing);
    // The array is indexed with the numeric value of DashboardCardKind, so the cards must stand in
    // the order of that enum.
    m_cards = {new CPUCardView(m_store, m_settings, m_column),
        new MemoryCardView(m_store, m_settings, m_column), new ThermalCardView(m_store, m_settings, m_column),
        new GPUCardView(m_store, m_settings, m_column), new NetworkCardView(m_store, m_settings, m_column),
        new DiskCardView(m_store, m_settings, m_column), new BatteryCardView(m_store, m_settings, m_column)};
    for (MetricCardContainer* card : m_cards)
        column->addWidget(card);
    auto* processList = new ProcessListView(m_store, m_column);
    processList->setObjectName(QStringLiteral("processList"));
    connect(processList, &ProcessListView::stripShown, this, [this] {
        // The strip shows at the list's end, above the column's own bottom padding.
        revealProcessList(std::nullopt, static_cast<int>(columnBottomPadding));
    });
    connect(processList, &ProcessListView::controlFocused, this,
        [this](std::optional<QRect> area) { revealProcessList(area, 4); });
    m_processList = processList;
    column->addWidget(m_processList);
    // Takes up spare height when the cards are shorter than the viewport, so they stay packed at
    // the top.
    column->addStretch(1);
}

// Scrolls until the given area of the process list is in view with `margin` pixels to spare above
// and below. Without an area the target is a rectangle of no size at the list's end. A hidden list
// is left alone.
void DashboardView::revealProcessList(std::optional<QRect> area, int margin)
{
    if (!m_processList->isVisible())
        return;
    // The scroll area sizes the column, and the column places the list, only once their layout
    // requests come round in the event queue: both are done now.
    QEvent layoutRequest(QEvent::LayoutRequest);
    // sendEvent delivers at once, where a posted event would wait. Without these two steps
    // ensureVisible would reckon with the old column height and stop short of a list that has just
    // grown.
    QCoreApplication::sendEvent(m_scrollArea, &layoutRequest);
    m_column->layout()->activate();
    // The list's end as laid out now.
    const QRect shown = area.value_or(QRect(m_processList->width() / 2, m_processList->height(), 0, 0));
    const QPoint centre = m_processList->mapTo(m_column, shown.center());
    // ensureVisible takes a point and a margin around it, so half the area's height goes into the
    // margin: an area 20 high with margin 4 keeps 14 pixels on either side of its centre. For the
    // list's end the height is 0 and the margin alone counts.
    m_scrollArea->ensureVisible(centre.x(), centre.y(), 0, shown.height() / 2 + margin);
}

// Passing `this` as the context ends each connection with the view, so no lambda runs on a
// destroyed one.
void DashboardView::observe()
{
    MetricsStore* store = &m_store;
    AppSettings* settings = &m_settings;
    // The CPU signal matters here for the uptime in the header's pill.
    connect(store, &MetricsStore::cpuChanged, this, [this] { invalidate(samplingPart); });
    connect(store, &MetricsStore::isPausedChanged, this, [this] { invalidate(samplingPart); });
    connect(
        store, &MetricsStore::effectiveIntervalSecondsChanged, this, [this] { invalidate(samplingPart); });
    connect(store, &MetricsStore::isHUDVisibleChanged, this, [this] { invalidate(hudPart); });
    // isVisibleTo tells whether the card would show within the column, even while the whole
    // dashboard is hidden; isVisible would then be false for a card that is switched on.
    connect(store, &MetricsStore::batteryChanged, this, [this](const BatteryMetrics& battery) {
        // Only a battery that comes or goes changes the column.
        if (battery.isPresent
                != m_cards[static_cast<size_t>(DashboardCardKind::battery)]->isVisibleTo(m_column)
            || (m_dirty & slotsPart) != 0)
            invalidate(slotsPart);
    });
    for (const auto signal : {&AppSettings::showGPUCardChanged, &AppSettings::showNetworkCardChanged,
             &AppSettings::showDiskCardChanged, &AppSettings::showBatteryCardChanged})
        connect(settings, signal, this, [this] { invalidate(slotsPart); });
    connect(settings, &AppSettings::expandedCardsChanged, this, [this] { invalidate(expansionPart); });
    connect(settings, &AppSettings::visualStyleChanged, this, [this] { invalidate(stylePart); });
}

// Marks are combined, so any number of changes to a hidden view costs a single refresh at the next
// show.
void DashboardView::invalidate(unsigned parts)
{
    m_dirty |= parts;
    if (isVisible())
        refresh();
}

void DashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The keyboard starts at the top on every opening: the first Tab goes to the first button,
    // and nothing is pressed by a Space typed before it (a window hands its first control the
    // focus when it is activated, unless it has a focused widget).
    setFocus(Qt::OtherFocusReason);
    refresh();
}

void DashboardView::refresh()
{
    // The marks are taken and cleared before the work starts. A change signalled during the
    // refresh then sets new marks, which clearing at the end would wipe out.
    const unsigned dirty = m_dirty;
    m_dirty = 0;
    if (dirty == 0)
        return;

    if ((dirty & samplingPart) != 0) {
        const bool paused = m_store.isPaused();
        m_header->setSampling(paused, MetricFormatter::uptime(m_store.cpu().uptimeSeconds));
        m_footer->setState(paused, m_store.effectiveIntervalSeconds());
    }
    if ((dirty & slotsPart) != 0) {
        const std::set<DashboardCardKind> visible = visibleCardKinds();
        for (const CardSlot& slot : cardSlots)
            card(slot.kind)->setVisible(visible.contains(slot.kind));
    }
    if ((dirty & stylePart) != 0) {
        for (MetricCardContainer* card : m_cards)
            card->setVisualStyle(m_settings.visualStyle());
    }
    if ((dirty & hudPart) != 0) {
        HeaderActionButton* hud = m_header->button(HeaderAction::hud);
        const bool visible = m_store.isHUDVisible();
        hud->setActive(visible);
        hud->setSymbols({visible ? QStringLiteral("pin.fill") : QStringLiteral("pin")}, 11, 0);
    }
    // Showing or hiding a card can change the answer without any card being opened or closed: if
    // the GPU card is the only closed one, hiding it makes all visible cards expanded.
    if ((dirty & (expansionPart | slotsPart)) != 0) {
        HeaderActionButton* expandAll = m_header->button(HeaderAction::expandAll);
        const bool all = isAllCardsExpanded();
        expandAll->setActive(all);
        // Pointing at each other when all is open, apart when not.
        if (all)
            expandAll->setSymbols({QStringLiteral("chevron.down"), QStringLiteral("chevron.up")}, 7.5, 0.5);
        else
            expandAll->setSymbols({QStringLiteral("chevron.up"), QStringLiteral("chevron.down")}, 7.5, 1.5);
    }
    // The button names depend on the HUD and on the expansion, so a tooltip on display has to
    // change after a click even though the pointer has not moved.
    if ((dirty & (hudPart | expansionPart | slotsPart)) != 0)
        applyHover();
}

std::set<DashboardCardKind> DashboardView::visibleCardKinds(
    const AppSettings& settings, const BatteryMetrics& battery)
{
    // These three are in the set whatever the settings say, so the result is never empty.
    std::set<DashboardCardKind> kinds {
        DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal};
    if (settings.showGPUCard())
        kinds.insert(DashboardCardKind::gpu);
    if (settings.showNetworkCard())
        kinds.insert(DashboardCardKind::network);
    if (settings.showDiskCard())
        kinds.insert(DashboardCardKind::disk);
    // The setting alone is not enough: a machine without a battery gets no card for it.
    if (settings.showBatteryCard() && battery.isPresent)
        kinds.insert(DashboardCardKind::battery);
    return kinds;
}

std::set<DashboardCardKind> DashboardView::visibleCardKinds() const
{
    return visibleCardKinds(m_settings, m_store.battery());
}

// Expanded cards that are not visible do not count against the result: visible {cpu, memory} with
// expanded {cpu, memory, disk} is true, with expanded {cpu} false. std::includes needs sorted
// ranges, which std::set provides. It would accept an empty visible set, so that case is ruled out
// first.
bool DashboardView::isAllCardsExpanded(
    const std::set<DashboardCardKind>& visible, const std::set<DashboardCardKind>& expanded)
{
    return !visible.empty()
        && std::includes(expanded.begin(), expanded.end(), visible.begin(), visible.end());
}

bool DashboardView::isAllCardsExpanded() const
{
    return isAllCardsExpanded(visibleCardKinds(), m_settings.expandedCards());
}

// Expanding adds the visible cards and keeps the hidden ones that were open; collapsing clears
// both. With cpu and a hidden disk open, the first click adds the other visible cards and leaves
// disk in the set, and the second empties the set, disk included.
void DashboardView::expandOrCollapseAll()
{
    const std::set<DashboardCardKind> visible = visibleCardKinds();
    if (isAllCardsExpanded(visible, m_settings.expandedCards())) {
        m_settings.setExpandedCards({});
        return;
    }
    std::set<DashboardCardKind> expanded = m_settings.expandedCards();
    expanded.insert(visible.begin(), visible.end());
    m_settings.setExpandedCards(std::move(expanded));
}

std::optional<QString> DashboardView::currentTooltipInfo() const
{
    if (!m_hoveredAction)
        return std::nullopt;
    return actionName(*m_hoveredAction);
}

// Names what a click would do now, not the present state, so the text flips with the expansion and
// the HUD.
QString DashboardView::actionName(HeaderAction action) const
{
    switch (action) {
    case HeaderAction::expandAll:
        return isAllCardsExpanded() ? QStringLiteral("展示缩略信息") : QStringLiteral("展示详细信息");
    case HeaderAction::hud:
        return m_store.isHUDVisible() ? QStringLiteral("关闭悬浮窗") : QStringLiteral("开启悬浮窗");
    case HeaderAction::preferences:
        // Leaves the switch for the final return, which also gives the function a result for a
        // value outside the enum.
        break;
    }
    return QStringLiteral("打开设置界面");
}

void DashboardView::pointerEntered(HeaderAction action)
{
    m_hoveredAction = action;
    applyHover();
}

void DashboardView::pointerLeft(HeaderAction action)
{
    // The pointer may already have entered the next button; that one stays hovered.
    if (m_hoveredAction == action)
        m_hoveredAction.reset();
    applyHover();
}

// An empty m_hoveredAction equals none of the actions, so after the pointer leaves, all three
// buttons lose their highlight and the tooltip receives no text.
void DashboardView::applyHover()
{
    for (const HeaderAction action :
        {HeaderAction::expandAll, HeaderAction::hud, HeaderAction::preferences}) {
        HeaderActionButton* button = m_header->button(action);
        button->setHovered(m_hoveredAction == action);
        // The buttons show only symbols: a screen reader says what the badge would.
        button->setAccessibleName(actionName(action));
    }
    m_tooltip->setText(currentTooltipInfo());
}

QSize DashboardView::sizeHint() const
{
    return {columnWidth, initialHeight};
}

// The x handed over is the right edge of the header's last button. QRect::bottom() is one less
// than top plus height, hence the 1: a header 48 high at the top has bottom 47, and y becomes 47 +
// 1 + 22 = 70.
void DashboardView::placeTooltip()
{
    m_tooltip->place(
        width() - DashboardHeaderBar::trailingPadding, m_header->geometry().bottom() + 1 + tooltipDrop);
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Qt lets the layout handle a resize before this handler runs, so the header's geometry is
    // already the new one.
    placeTooltip();
}

void DashboardView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The first row below the scroll area is the single pixel of spacing reserved in the
    // constructor. No child covers it, so the line painted here stays visible.
    const int top = m_scrollArea->geometry().bottom() + 1;
    painter.fillRect(QRect(0, top, width(), 1), KestroTheme::dividerColor());
}
