#include "views/dashboard/ProcessListView.h"

#include "engine/MetricsStore.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/dashboard/ApplicationIconLoader.h"
#include "views/dashboard/CardCanvas.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SymbolImage.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 9;
constexpr qreal stackSpacing = 8;
constexpr qreal cornerRadius = 14;
constexpr qreal badgeSize = 23;
constexpr qreal rowSpacing = 4;
constexpr qreal rowHorizontalPadding = 8;
constexpr qreal rowVerticalPadding = 5;
constexpr qreal rowRadius = 9.5;
constexpr qreal rowItemSpacing = 7.5;
constexpr qreal iconFrame = 16;
constexpr qreal fallbackDot = 7;
constexpr qreal actionSymbolSize = 12.5;
constexpr uint64_t twoGiB = 2ULL << 30;
constexpr uint64_t fourGiB = 4ULL << 30;
constexpr std::size_t collapsedRows = 3;
// Below the list's end when it is scrolled into view: the column's own bottom padding.
constexpr int revealMargin = 10;

QFont tabFont(bool selected)
{
    return KestroTheme::roundedFont(10.5, selected ? QFont::DemiBold : QFont::Medium);
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setBrush(Qt::NoBrush);
}

// A small text button (padding 7 by 3, radius 6) ending at `right`; gives its rectangle.
QRectF stripButton(QPainter* painter, qreal right, qreal centreY, const QString& text, const QFont& font,
    const QColor& background, const QColor& foreground)
{
    const qreal width = CardCanvas::textWidth(font, text) + 14;
    const qreal height = CardCanvas::lineHeight(font) + 6;
    const QRectF rect(right - width, centreY - height / 2, width, height);
    if (painter != nullptr) {
        fillRounded(*painter, rect, 6, background);
        CardCanvas::drawText(*painter, rect, Qt::AlignCenter, font, foreground, text);
    }
    return rect;
}

} // namespace

ProcessListView::ProcessListView(MetricsStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_iconLoader(new ApplicationIconLoader(store.applicationIconReader(), this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    m_heightAnimation.setStartValue(0.0);
    m_heightAnimation.setEndValue(1.0);
    m_heightAnimation.setEasingCurve(CardCanvas::easeInOut());
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(&m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        updateGeometry();
        update();
    });
    // The store publishes both lists of a scan together, the memory list last: one look at both.
    connect(&store, &MetricsStore::topMemoryProcessesChanged, this, &ProcessListView::listsChanged);
    // A row shows the dot until its icon has loaded.
    connect(m_iconLoader, &ApplicationIconLoader::iconLoaded, this, qOverload<>(&QWidget::update));
}

void ProcessListView::listsChanged()
{
    // A confirmation names the process of a row the user saw; once no list holds that process (it
    // ended, or its pid names another), there is nothing left to confirm.
    if (m_confirmingForceKill) {
        const auto isConfirmed = [this](const ProcessSnapshot& row) {
            return row.pid == m_confirmingForceKill->pid && row.startTime == m_confirmingForceKill->startTime;
        };
        if (std::none_of(m_store.topCPUProcesses().begin(), m_store.topCPUProcesses().end(), isConfirmed)
            && std::none_of(
                m_store.topMemoryProcesses().begin(), m_store.topMemoryProcesses().end(), isConfirmed))
            m_confirmingForceKill.reset();
    }
    // A dropped confirmation changes the height, which repaints the whole list.
    processesChanged();
}

void ProcessListView::hideEvent(QHideEvent* event)
{
    // Closing the panel drops a pending confirmation: it is confirmed only where it was asked.
    if (m_confirmingForceKill) {
        m_confirmingForceKill.reset();
        changed();
    }
    QWidget::hideEvent(event);
}

void ProcessListView::setSelectedTab(SortTab tab)
{
    m_selectedTab = tab;
    changedAnimated(150);
}

void ProcessListView::toggleShowAllFive()
{
    m_showAllFive = !m_showAllFive;
    changedAnimated(160);
}

const std::vector<ProcessSnapshot>& ProcessListView::fullList() const
{
    return m_selectedTab == SortTab::memory ? m_store.topMemoryProcesses() : m_store.topCPUProcesses();
}

std::vector<ProcessSnapshot> ProcessListView::shownRows() const
{
    const std::vector<ProcessSnapshot>& list = fullList();
    if (m_showAllFive || list.size() <= collapsedRows)
        return list;
    return {list.begin(), list.begin() + collapsedRows};
}

void ProcessListView::quitGently(const ProcessSnapshot& process)
{
    performTerminate(process, false);
}

void ProcessListView::requestForceQuit(const ProcessSnapshot& process)
{
    m_confirmingForceKill = process;
    changed();
    revealEnd();
}

void ProcessListView::cancelForceQuit()
{
    m_confirmingForceKill.reset();
    changed();
}

void ProcessListView::confirmForceQuit()
{
    if (!m_confirmingForceKill)
        return;
    const ProcessSnapshot process = *m_confirmingForceKill;
    performTerminate(process, true);
    m_confirmingForceKill.reset();
    changed();
}

void ProcessListView::dismissFeedback()
{
    m_actionFeedback.reset();
    changed();
}

void ProcessListView::performTerminate(const ProcessSnapshot& process, bool force)
{
    if (const auto error = m_store.terminateProcess(process, force))
        m_actionFeedback = error->errorDescription();
    else if (force)
        m_actionFeedback = QStringLiteral("已发送强制终止信号给 ") + process.name;
    else
        m_actionFeedback = QStringLiteral("已请求退出 ") + process.name;
    changed();
    revealEnd();
}

void ProcessListView::revealEnd()
{
    // The strips come at the list's end, which may lie below the fold of the column scrolling it.
    QScrollArea* area = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr && area == nullptr;
         ancestor = ancestor->parentWidget())
        area = qobject_cast<QScrollArea*>(ancestor);
    if (area == nullptr || area->widget() == nullptr || !isVisible())
        return;
    // The scroll area sizes the column, and the column places the list, only once their layout
    // requests come round in the event queue: both are done now.
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &layoutRequest);
    if (QLayout* column = area->widget()->layout())
        column->activate();
    const QPoint end = mapTo(area->widget(), QPoint(width() / 2, height()));
    area->ensureVisible(end.x(), end.y(), 0, revealMargin);
}

QString ProcessListView::tabTitle(SortTab tab)
{
    return tab == SortTab::memory ? QStringLiteral("内存") : QStringLiteral("CPU");
}

QString ProcessListView::valueText(SortTab tab, const ProcessSnapshot& process)
{
    if (tab == SortTab::memory)
        return MetricFormatter::bytes(process.memoryBytes);
    return NumberText::fixed(process.cpuPercent, 1) + u'%';
}

PastelTone ProcessListView::valueTone(SortTab tab, const ProcessSnapshot& process)
{
    if (tab == SortTab::memory) {
        if (process.memoryBytes >= fourGiB)
            return PastelTone::red;
        if (process.memoryBytes >= twoGiB)
            return PastelTone::orange;
        return PastelTone::purple;
    }
    // A share that is not a number fails both tests.
    if (process.cpuPercent >= 100)
        return PastelTone::red;
    if (process.cpuPercent >= 50)
        return PastelTone::orange;
    return PastelTone::blue;
}

QString ProcessListView::toggleText(bool showingAll, std::size_t count)
{
    if (showingAll)
        return QStringLiteral("收起至前 3 项");
    return QStringLiteral("展开全部 ") + NumberText::integer(static_cast<int64_t>(count))
        + QStringLiteral(" 项");
}

void ProcessListView::changedAnimated(int durationMs)
{
    const int from
        = m_heightAnimation.state() == QAbstractAnimation::Running ? heightForWidth(width()) : height();
    m_heightAnimation.stop();
    if (isVisible()) {
        m_fromHeight = from;
        m_heightAnimation.setDuration(durationMs);
        m_heightAnimation.start();
    }
    changed();
}

void ProcessListView::changed()
{
    const int height = contentHeight(width() > 0 ? width() : 338);
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
    update();
}

std::vector<ProcessListView::RowLook> ProcessListView::rowLooks() const
{
    std::vector<RowLook> looks;
    for (const ProcessSnapshot& process : shownRows()) {
        looks.push_back({process.pid, process.name, valueText(m_selectedTab, process),
            valueTone(m_selectedTab, process), process.isProtected, process.iconName});
    }
    return looks;
}

void ProcessListView::processesChanged()
{
    const std::vector<RowLook> looks = rowLooks();
    const int height = contentHeight(width() > 0 ? width() : 338);
    // Rows that came or went, and the show-more toggle's count, change more than a row.
    if (height != m_lastHeight || fullList().size() != m_paintedListSize
        || looks.size() != m_paintedLooks.size() || looks.size() != m_rows.size()
        || m_heightAnimation.state() == QAbstractAnimation::Running) {
        changed();
        return;
    }
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i] != m_paintedLooks[i])
            update(m_rows[i].rect.toAlignedRect());
    }
}

void ProcessListView::setHoveredPID(std::optional<int32_t> pid)
{
    if (pid == m_hoveredPID)
        return;
    m_hoveredPID = pid;
    update();
}

int ProcessListView::contentHeight(int width) const
{
    return static_cast<int>(std::ceil(draw(nullptr, width, nullptr, nullptr) - 0.01));
}

int ProcessListView::heightForWidth(int width) const
{
    const int target = contentHeight(width);
    if (m_heightAnimation.state() != QAbstractAnimation::Running)
        return target;
    const qreal progress = m_heightAnimation.currentValue().toReal();
    return static_cast<int>(std::lround(m_fromHeight + (target - m_fromHeight) * progress));
}

QSize ProcessListView::sizeHint() const
{
    return {338, heightForWidth(width() > 0 ? width() : 338)};
}

QSize ProcessListView::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ProcessListView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, rect(), cornerRadius, KestroTheme::neutralCardBg());
    painter.setClipRect(rect());
    m_targets.clear();
    m_rows.clear();
    draw(&painter, width(), &m_targets, &m_rows);
    m_paintedLooks = rowLooks();
    m_paintedListSize = fullList().size();
}

qreal ProcessListView::draw(
    QPainter* painter, qreal width, std::vector<Target>* targets, std::vector<Row>* rows) const
{
    auto* self = const_cast<ProcessListView*>(this);
    const qreal inner = std::max(0.0, width - 2 * horizontalPadding);
    const qreal left = horizontalPadding;
    qreal y = verticalPadding;

    // Header: badge, title, the two tabs at the right.
    const QFont titleFont = KestroTheme::roundedFont(12.5, QFont::Medium);
    const qreal tabHeight = CardCanvas::lineHeight(tabFont(true)) + 7;
    const qreal groupHeight = tabHeight + 4;
    const qreal headerHeight = std::max({badgeSize, groupHeight, CardCanvas::lineHeight(titleFont)});
    if (painter != nullptr) {
        const qreal middle = y + headerHeight / 2;
        PastelIconBadge::paint(*painter, {left, middle - badgeSize / 2, badgeSize, badgeSize},
            QStringLiteral("bolt.shield.fill"), PastelTone::red, false);
        std::vector<std::pair<SortTab, PastelTone>> tabs {
            {SortTab::cpu, PastelTone::blue}, {SortTab::memory, PastelTone::orange}};
        std::vector<qreal> widths;
        for (const auto& [tab, tone] : tabs)
            widths.push_back(CardCanvas::textWidth(tabFont(tab == m_selectedTab), tabTitle(tab)) + 18);
        const qreal groupWidth = widths[0] + widths[1] + 2 + 4;
        const QRectF group(left + inner - groupWidth, middle - groupHeight / 2, groupWidth, groupHeight);
        fillRounded(*painter, group, 9, KestroTheme::neutralSubtleBg());
        qreal x = group.left() + 2;
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const auto [tab, tone] = tabs[i];
            const bool selected = tab == m_selectedTab;
            const QRectF pill(x, group.top() + 2, widths[i], tabHeight);
            const ToneColors colors = KestroTheme::colors(tone);
            if (selected)
                fillRounded(*painter, pill, 7, colors.pillBg);
            CardCanvas::drawText(*painter, pill, Qt::AlignCenter, tabFont(selected),
                selected ? colors.fg : KestroTheme::textSecondary(), tabTitle(tab));
            if (targets != nullptr)
                targets->push_back({pill, [self, tab] { self->setSelectedTab(tab); }, {}});
            x += widths[i] + 2;
        }
        const qreal titleLeft = left + badgeSize + 8;
        CardCanvas::drawText(*painter, {titleLeft, y, group.left() - 8 - titleLeft, headerHeight},
            Qt::AlignLeft | Qt::AlignVCenter, titleFont, KestroTheme::textPrimary(),
            QStringLiteral("Top 进程雷达"));
    }
    y += headerHeight + stackSpacing;

    // Rows, or the text shown before the first scan.
    const std::vector<ProcessSnapshot> shown = shownRows();
    if (shown.empty()) {
        const QFont font = KestroTheme::roundedFont(11, QFont::Normal);
        const qreal height = CardCanvas::lineHeight(font) + 12;
        if (painter != nullptr)
            CardCanvas::drawText(*painter, {left, y, inner, height}, Qt::AlignCenter, font,
                KestroTheme::textMuted(), QStringLiteral("正在采集进程数据…"));
        y += height;
    } else {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i > 0)
                y += rowSpacing;
            const qreal top = y;
            y = drawRow(painter, y, width, shown[i], targets);
            if (rows != nullptr)
                rows->push_back({{left, top, inner, y - top}, shown[i].pid});
        }
        if (fullList().size() > collapsedRows) {
            const QFont font = KestroTheme::roundedFont(10, QFont::Medium);
            const qreal height = CardCanvas::lineHeight(font) + 1;
            y += stackSpacing;
            if (painter != nullptr) {
                const QRectF toggle(left, y, inner, height);
                CardCanvas::drawText(*painter, toggle.adjusted(0, 1, 0, 0), Qt::AlignCenter, font,
                    KestroTheme::textMuted(), toggleText(m_showAllFive, fullList().size()));
                if (targets != nullptr)
                    targets->push_back({toggle, [self] { self->toggleShowAllFive(); }, {}});
            }
            y += height;
        }
    }

    // The confirmation strip.
    if (m_confirmingForceKill) {
        y += stackSpacing;
        const ToneColors red = KestroTheme::colors(PastelTone::red);
        const QFont textFont = KestroTheme::roundedFont(10.5, QFont::Medium);
        const QFont cancelFont = KestroTheme::roundedFont(10, QFont::Medium);
        const QFont confirmFont = KestroTheme::roundedFont(10, QFont::DemiBold);
        const qreal content
            = std::max(CardCanvas::lineHeight(textFont), CardCanvas::lineHeight(confirmFont) + 6);
        const QRectF strip(left, y, inner, content + 14);
        if (painter != nullptr) {
            fillRounded(*painter, strip, 9, red.pillBg);
            const qreal middle = strip.center().y();
            const qreal icon = SymbolImage::sideForFontSize(11);
            SymbolImage::paint(*painter, {strip.left() + 7, middle - icon / 2, icon, icon},
                QStringLiteral("exclamationmark.triangle.fill"), red.fg);
            const QRectF confirm = stripButton(painter, strip.right() - 7, middle, QStringLiteral("强制结束"),
                confirmFont, red.fg, Qt::white);
            const QRectF cancel = stripButton(painter, confirm.left() - 6, middle, QStringLiteral("取消"),
                cancelFont, KestroTheme::neutralSubtleBg(), KestroTheme::textSecondary());
            const qreal textLeft = strip.left() + 7 + icon + 6;
            CardCanvas::drawText(*painter,
                {textLeft, strip.top(), cancel.left() - 6 - textLeft, strip.height()},
                Qt::AlignLeft | Qt::AlignVCenter, textFont, KestroTheme::textPrimary(),
                QStringLiteral("强制结束 “") + m_confirmingForceKill->name + QStringLiteral("”？"));
            if (targets != nullptr) {
                targets->push_back({cancel, [self] { self->cancelForceQuit(); }, {}});
                targets->push_back({confirm, [self] { self->confirmForceQuit(); }, {}});
            }
        }
        y += strip.height();
    }

    // The result strip: the text may take several lines.
    if (m_actionFeedback) {
        y += stackSpacing;
        const QFont font = KestroTheme::roundedFont(10.5, QFont::Medium);
        const qreal dismiss = SymbolImage::sideForFontSize(9);
        const qreal textWidth = std::max(1.0, inner - 16 - dismiss - 8);
        const QRectF bounds = QFontMetricsF(font).boundingRect(
            QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, *m_actionFeedback);
        const QRectF strip(left, y, inner, std::max(bounds.height(), dismiss) + 9);
        if (painter != nullptr) {
            fillRounded(*painter, strip, 8, KestroTheme::rowSurfaceBg());
            painter->setFont(font);
            painter->setPen(KestroTheme::textSecondary());
            painter->drawText(QRectF(strip.left() + 8, strip.top() + 4.5, textWidth, strip.height() - 9),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                *m_actionFeedback);
            const QRectF button(
                strip.right() - 8 - dismiss, strip.center().y() - dismiss / 2, dismiss, dismiss);
            SymbolImage::paint(*painter, button, QStringLiteral("xmark"), KestroTheme::textMuted());
            if (targets != nullptr)
                targets->push_back({button.adjusted(-4, -4, 4, 4), [self] { self->dismissFeedback(); }, {}});
        }
        y += strip.height();
    }
    return y + verticalPadding;
}

qreal ProcessListView::drawRow(QPainter* painter, qreal y, qreal width, const ProcessSnapshot& process,
    std::vector<Target>* targets) const
{
    auto* self = const_cast<ProcessListView*>(this);
    const QFont nameFont = KestroTheme::roundedFont(11.5, QFont::Medium);
    const QString value = valueText(m_selectedTab, process);
    const PastelTone tone = valueTone(m_selectedTab, process);
    const QSizeF valuePill = PastelPill::sizeFor(value, std::nullopt, 10.5, QFont::DemiBold);
    const qreal actionSide = SymbolImage::sideForFontSize(actionSymbolSize);
    const qreal content
        = std::max({iconFrame, CardCanvas::lineHeight(nameFont), valuePill.height(), actionSide});
    const QRectF row(horizontalPadding, y, width - 2 * horizontalPadding, content + 2 * rowVerticalPadding);
    if (painter == nullptr)
        return row.bottom();

    const bool hovered = m_hoveredPID == process.pid;
    QColor background = hovered ? KestroTheme::neutralSubtleBg() : KestroTheme::rowSurfaceBg();
    if (hovered)
        background.setAlphaF(background.alphaF() * 0.8F);
    fillRounded(*painter, row, rowRadius, background);

    const QRectF inner
        = row.adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding, -rowVerticalPadding);
    const qreal middle = inner.center().y();
    // The application's icon, else a dot in the value's colour.
    const QRectF iconRect(inner.left(), middle - iconFrame / 2, iconFrame, iconFrame);
    const QPixmap icon = process.iconName
        ? applicationIcon(*process.iconName)
              .pixmap(iconRect.size().toSize(), painter->device()->devicePixelRatioF())
        : QPixmap();
    if (!icon.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(iconRect, icon, QRectF(icon.rect()));
        painter->restore();
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(KestroTheme::colors(tone).fg);
        painter->drawEllipse(QRectF(
            iconRect.center().x() - fallbackDot / 2, middle - fallbackDot / 2, fallbackDot, fallbackDot));
        painter->setBrush(Qt::NoBrush);
    }

    qreal right = inner.right() - valuePill.width();
    PastelPill::paint(
        *painter, {right, middle - valuePill.height() / 2}, value, tone, std::nullopt, 10.5, QFont::DemiBold);
    if (hovered) {
        if (process.isProtected) {
            const std::optional<QString> lock = QStringLiteral("lock.fill");
            const QSizeF pill = PastelPill::sizeFor(QStringLiteral("受保护"), lock, 9.5, QFont::Medium);
            right -= rowItemSpacing + pill.width();
            PastelPill::paint(*painter, {right, middle - pill.height() / 2}, QStringLiteral("受保护"),
                PastelTone::purple, lock, 9.5, QFont::Medium);
        } else {
            const QRectF force(
                right - rowItemSpacing - actionSide, middle - actionSide / 2, actionSide, actionSide);
            const QRectF gentle(force.left() - 4 - actionSide, force.top(), actionSide, actionSide);
            SymbolImage::paint(
                *painter, gentle, QStringLiteral("xmark.circle.fill"), KestroTheme::textSecondary());
            SymbolImage::paint(
                *painter, force, QStringLiteral("bolt.circle.fill"), KestroTheme::colors(PastelTone::red).fg);
            if (targets != nullptr) {
                targets->push_back({gentle, [self, process] { self->quitGently(process); },
                    QStringLiteral("温和退出 (SIGTERM)")});
                targets->push_back({force, [self, process] { self->requestForceQuit(process); },
                    QStringLiteral("强制退出 (SIGKILL)")});
            }
            right = gentle.left();
        }
    }
    const qreal nameLeft = inner.left() + iconFrame + rowItemSpacing;
    const QRectF name(
        nameLeft, inner.top(), std::max(0.0, right - rowItemSpacing - nameLeft), inner.height());
    CardCanvas::drawText(*painter, name, Qt::AlignLeft | Qt::AlignVCenter, nameFont,
        KestroTheme::textPrimary(), process.name, Qt::ElideMiddle);
    if (targets != nullptr)
        targets->push_back({name, {}, QStringLiteral("PID: ") + NumberText::integer(process.pid)});
    return row.bottom();
}

QIcon ProcessListView::applicationIcon(const QString& iconName) const
{
    // Never read here: an icon file may be a named pipe that blocks whoever opens it.
    return m_iconLoader->icon(iconName);
}

void ProcessListView::mouseMoveEvent(QMouseEvent* event)
{
    std::optional<int32_t> hovered;
    for (const Row& row : m_rows) {
        if (row.rect.contains(event->position()))
            hovered = row.pid;
    }
    setHoveredPID(hovered);
    QWidget::mouseMoveEvent(event);
}

void ProcessListView::leaveEvent(QEvent* event)
{
    setHoveredPID(std::nullopt);
    QWidget::leaveEvent(event);
}

void ProcessListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        for (const Target& target : m_targets) {
            if (target.action && target.rect.contains(event->position())) {
                const auto action = target.action;
                action();
                return;
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

bool ProcessListView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const Target& target : m_targets) {
            if (!target.toolTip.isEmpty() && target.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), target.toolTip, this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
