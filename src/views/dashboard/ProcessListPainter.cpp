/*
 * Lays out and paints the process list's card from top to bottom, with one running y that each
 * section moves down by its own height. The same pass measures when there is no painter: the
 * heights are worked out outside the painting branches, so both uses agree. While painting, it
 * also records the areas that react to the pointer and rings the control that has the keyboard.
 * Names, value texts and colours come from small static helpers that need no painter.
 */
#include "views/dashboard/ProcessListPainter.h"

#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/dashboard/CardCanvas.h"
#include "views/theme/FocusRing.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelIconBadge.h"
#include "views/theme/PastelPill.h"
#include "views/theme/RoundedPlate.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

#include <algorithm>

namespace {

// The side padding is used both for the card's sections and inside drawRow, so rows and header
// share their left and right edges.
constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 9;
constexpr qreal stackSpacing = 8;
constexpr qreal badgeSize = 23;
constexpr qreal rowSpacing = 4;
constexpr qreal rowHorizontalPadding = 8;
constexpr qreal rowVerticalPadding = 5;
constexpr qreal rowRadius = 9.5;
constexpr qreal rowItemSpacing = 7.5;
constexpr qreal iconFrame = 16;
constexpr qreal fallbackDot = 7;
constexpr qreal actionSymbolSize = 12.5;
// Binary units held in 64 bits: 2ULL << 30 is 2,147,483,648 bytes, and twice that would no longer
// fit in 32 bits.
constexpr uint64_t twoGiB = 2ULL << 30;
constexpr uint64_t fourGiB = 4ULL << 30;

using Action = ProcessListPainter::Action;
using Control = ProcessListPainter::Control;
using Target = ProcessListPainter::Target;

// The selected tab is heavier and so may be wider; a tab's width has to be measured with the same
// flag it is drawn with.
QFont tabFont(bool selected)
{
    return KestroTheme::roundedFont(10.5, selected ? QFont::DemiBold : QFont::Medium);
}

// The brush is cleared afterwards so that an outline drawn later is not filled with this colour.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    painter.setPen(Qt::NoPen);
    RoundedPlate::fill(painter, rect, radius, color);
    painter.setBrush(Qt::NoBrush);
}

// A small text button (padding 7 by 3, radius 6) ending at `right`; gives its rectangle.
QRectF stripButton(QPainter* painter, qreal right, qreal centreY, const QString& text, const QFont& font,
    const QColor& background, const QColor& foreground)
{
    // The button grows leftwards from `right`: a text 20 wide gives a width of 34, so with `right`
    // at 300 it starts at 266. The returned rectangle lets the caller place the next item to its
    // left.
    const qreal width = CardCanvas::textWidth(font, text) + 14;
    const qreal height = CardCanvas::lineHeight(font) + 6;
    const QRectF rect(right - width, centreY - height / 2, width, height);
    if (painter != nullptr) {
        fillRounded(*painter, rect, 6, background);
        CardCanvas::drawText(*painter, rect, Qt::AlignCenter, font, foreground, text);
    }
    return rect;
}

// Names a control's area (where a click takes it: `rect`, grown by `reach` on each side), and
// rings the control when the keyboard is on it.
void addControl(QPainter& painter, const ProcessListPainter::Scene& scene, std::vector<Target>* targets,
    const QRectF& rect, qreal radius, Control control, QString toolTip = {}, qreal reach = 0)
{
    // The comparison covers the row as well as the action, so the same button on another row gets
    // no ring. No focus at all equals no control.
    if (scene.focused == control)
        FocusRing::paint(painter, rect, radius);
    // `reach` widens only the area that takes the click; the ring above keeps to the visible
    // shape.
    if (targets != nullptr)
        targets->push_back({rect.adjusted(-reach, -reach, reach, reach), control, std::move(toolTip)});
}

// Gives the row's bottom edge, from which the caller goes on. Content is placed from both ends:
// the icon at the left, the value and any actions from the right, and the name takes what is left
// between them.
qreal drawRow(QPainter* painter, const ProcessListPainter::Scene& scene, std::size_t index, qreal y,
    qreal width, std::vector<Target>* targets)
{
    const ProcessSnapshot& process = scene.rows[index];
    const QFont nameFont = KestroTheme::roundedFont(11.5, QFont::Medium);
    const QString value = ProcessListPainter::valueText(scene.tab, process);
    const PastelTone tone = ProcessListPainter::valueTone(scene.tab, process);
    const QSizeF valuePill = PastelPill::sizeFor(value, std::nullopt, 10.5, QFont::DemiBold);
    const qreal actionSide = SymbolImage::sideForFontSize(actionSymbolSize);
    // The action buttons' side counts even when they are hidden, so the row does not change height
    // when the pointer enters it.
    const qreal content
        = std::max({iconFrame, CardCanvas::lineHeight(nameFont), valuePill.height(), actionSide});
    const QRectF row(horizontalPadding, y, width - 2 * horizontalPadding, content + 2 * rowVerticalPadding);
    // Whatever affects the height has to stand above this return, or the measured card would
    // differ from the painted one. Measuring records no targets for the row.
    if (painter == nullptr)
        return row.bottom();

    // Hover is matched by process id, so it stays with the process if the rows change order;
    // keyboard focus below is matched by the row's index.
    const bool hovered = scene.hoveredPID == process.pid;
    // The keyboard on one of the row's actions shows them as the pointer would.
    const bool focused = scene.focused && scene.focused->row == index
        && (scene.focused->action == Action::gentleQuit || scene.focused->action == Action::forceQuit);
    QColor background = hovered || focused ? KestroTheme::neutralSubtleBg() : KestroTheme::rowSurfaceBg();
    // The colour's own opacity is scaled, not replaced: 0.5 becomes 0.4.
    if (hovered || focused)
        background.setAlphaF(background.alphaF() * 0.8F);
    fillRounded(*painter, row, rowRadius, background);

    const QRectF inner
        = row.adjusted(rowHorizontalPadding, rowVerticalPadding, -rowHorizontalPadding, -rowVerticalPadding);
    const qreal middle = inner.center().y();
    // The application's icon, else a dot in the value's colour.
    const QRectF iconRect(inner.left(), middle - iconFrame / 2, iconFrame, iconFrame);
    // Asked for at the device's pixel ratio to stay sharp: at a ratio of 2 the 16-point frame asks
    // for 32 pixels a side. Without an icon name or an icon source the pixmap stays null and the
    // dot is drawn.
    const QPixmap icon = process.iconName && scene.icon
        ? scene.icon(*process.iconName)
              .pixmap(iconRect.size().toSize(), painter->device()->devicePixelRatioF())
        : QPixmap();
    if (!icon.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The source rectangle is in the pixmap's own pixels, the target in logical ones, so the
        // whole pixmap is fitted to the frame at any pixel ratio.
        painter->drawPixmap(iconRect, icon, QRectF(icon.rect()));
        painter->restore();
    } else {
        RoundedPlate::fill(*painter,
            QRectF(
                iconRect.center().x() - fallbackDot / 2, middle - fallbackDot / 2, fallbackDot, fallbackDot),
            fallbackDot / 2, KestroTheme::colors(tone).fg);
    }

    // `right` marks the left edge of what has been placed so far from the right; each further item
    // moves it, and the name ends before it.
    qreal right = inner.right() - valuePill.width();
    PastelPill::paint(
        *painter, {right, middle - valuePill.height() / 2}, value, tone, std::nullopt, 10.5, QFont::DemiBold);
    // A protected process shows a label under the pointer in place of the quit buttons, and so
    // registers no quit control. Keyboard focus alone does not bring the label up.
    if (hovered && process.isProtected) {
        const std::optional<QString> lock = QStringLiteral("lock.fill");
        const QSizeF pill = PastelPill::sizeFor(QStringLiteral("受保护"), lock, 9.5, QFont::Medium);
        right -= rowItemSpacing + pill.width();
        PastelPill::paint(*painter, {right, middle - pill.height() / 2}, QStringLiteral("受保护"),
            PastelTone::purple, lock, 9.5, QFont::Medium);
    } else if ((hovered || focused) && !process.isProtected) {
        // Placed from right to left. With `right` at 300 and a side of 15, the force button spans
        // 277.5 to 292.5 and the gentle one 258.5 to 273.5, so the name ends at 251.
        const QRectF force(
            right - rowItemSpacing - actionSide, middle - actionSide / 2, actionSide, actionSide);
        const QRectF gentle(force.left() - 4 - actionSide, force.top(), actionSide, actionSide);
        SymbolImage::paint(
            *painter, gentle, QStringLiteral("xmark.circle.fill"), KestroTheme::textSecondary());
        SymbolImage::paint(
            *painter, force, QStringLiteral("bolt.circle.fill"), KestroTheme::colors(PastelTone::red).fg);
        // The buttons are registered only in this branch, so a row that does not show them offers
        // no area to click.
        addControl(*painter, scene, targets, gentle, actionSide / 2, {Action::gentleQuit, index},
            ProcessListPainter::controlName(Action::gentleQuit, false, 0));
        addControl(*painter, scene, targets, force, actionSide / 2, {Action::forceQuit, index},
            ProcessListPainter::controlName(Action::forceQuit, false, 0));
        right = gentle.left();
    }
    const qreal nameLeft = inner.left() + iconFrame + rowItemSpacing;
    // In a narrow row the space left can be negative; the name's width then stops at zero.
    const QRectF name(
        nameLeft, inner.top(), std::max(0.0, right - rowItemSpacing - nameLeft), inner.height());
    CardCanvas::drawText(*painter, name, Qt::AlignLeft | Qt::AlignVCenter, nameFont,
        KestroTheme::textPrimary(), process.name, Qt::ElideMiddle);
    // This area has no control: it only carries the process id as a tool tip. It ends before the
    // buttons, so it does not cover them.
    if (targets != nullptr)
        targets->push_back({name, std::nullopt, QStringLiteral("PID: ") + NumberText::integer(process.pid)});
    return row.bottom();
}

} // namespace

// Gives the card's full height, padding included. `rows` is filled when measuring too, but
// `targets` only when there is a painter. Both are appended to and not cleared, so a caller that
// reuses a vector has to empty it first.
qreal ProcessListPainter::draw(
    QPainter* painter, const Scene& scene, qreal width, std::vector<Target>* targets, std::vector<Row>* rows)
{
    const qreal inner = std::max(0.0, width - 2 * horizontalPadding);
    const qreal left = horizontalPadding;
    qreal y = verticalPadding;

    // Header: badge, title, the two tabs at the right.
    const QFont titleFont = KestroTheme::roundedFont(12.5, QFont::Medium);
    // Measured with the selected font for both tabs, so switching between them leaves the header's
    // height alone.
    const qreal tabHeight = CardCanvas::lineHeight(tabFont(true)) + 7;
    const qreal groupHeight = tabHeight + 4;
    const qreal headerHeight = std::max({badgeSize, groupHeight, CardCanvas::lineHeight(titleFont)});
    if (painter != nullptr) {
        const qreal middle = y + headerHeight / 2;
        PastelIconBadge::paint(*painter, {left, middle - badgeSize / 2, badgeSize, badgeSize},
            QStringLiteral("bolt.shield.fill"), PastelTone::red, false);
        // The order here is the order of the tabs on screen and of their targets.
        const struct {
            ProcessSortTab tab;
            PastelTone tone;
            Action action;
        } tabs[] = {{ProcessSortTab::cpu, PastelTone::blue, Action::cpuTab},
            {ProcessSortTab::memory, PastelTone::orange, Action::memoryTab}};
        std::vector<qreal> widths;
        for (const auto& tab : tabs)
            widths.push_back(CardCanvas::textWidth(tabFont(tab.tab == scene.tab), tabTitle(tab.tab)) + 18);
        // The 2 is the gap between the tabs, the 4 the group's inset of 2 at each end. Widths of
        // 40 and 44 give 90: the pills start at 2 and 44, and the second ends at 88, 2 before the
        // edge.
        const qreal groupWidth = widths[0] + widths[1] + 2 + 4;
        const QRectF group(left + inner - groupWidth, middle - groupHeight / 2, groupWidth, groupHeight);
        fillRounded(*painter, group, 9, KestroTheme::neutralSubtleBg());
        qreal x = group.left() + 2;
        for (std::size_t i = 0; i < std::size(tabs); ++i) {
            const bool selected = tabs[i].tab == scene.tab;
            const QRectF pill(x, group.top() + 2, widths[i], tabHeight);
            const ToneColors colors = KestroTheme::colors(tabs[i].tone);
            if (selected)
                fillRounded(*painter, pill, 7, colors.pillBg);
            CardCanvas::drawText(*painter, pill, Qt::AlignCenter, tabFont(selected),
                selected ? colors.fg : KestroTheme::textSecondary(), tabTitle(tabs[i].tab));
            addControl(*painter, scene, targets, pill, 7, {tabs[i].action});
            x += widths[i] + 2;
        }
        const qreal titleLeft = left + badgeSize + 8;
        // The title gets the space between the badge and the tab group, with 8 kept free on both
        // sides.
        CardCanvas::drawText(*painter, {titleLeft, y, group.left() - 8 - titleLeft, headerHeight},
            Qt::AlignLeft | Qt::AlignVCenter, titleFont, KestroTheme::textPrimary(),
            QStringLiteral("Top 进程雷达"));
    }
    y += headerHeight + stackSpacing;

    // Rows, or the text shown before the first scan.
    if (scene.rows.empty()) {
        // With no rows the show-more toggle is left out as well, whatever the list size says.
        const QFont font = KestroTheme::roundedFont(11, QFont::Normal);
        const qreal height = CardCanvas::lineHeight(font) + 12;
        if (painter != nullptr)
            CardCanvas::drawText(*painter, {left, y, inner, height}, Qt::AlignCenter, font,
                KestroTheme::textMuted(), QStringLiteral("正在采集进程数据…"));
        y += height;
    } else {
        for (std::size_t i = 0; i < scene.rows.size(); ++i) {
            // The gap goes between rows only, so three rows have two gaps.
            if (i > 0)
                y += rowSpacing;
            const qreal top = y;
            y = drawRow(painter, scene, i, y, width, targets);
            // The rectangle leaves out the gap, so a point between two rows belongs to neither.
            if (rows != nullptr)
                rows->push_back({{left, top, inner, y - top}, scene.rows[i].pid});
        }
        // Tested against the whole list, not the shown rows; otherwise the toggle would vanish
        // from a collapsed list, which shows no more rows than this limit.
        if (scene.listSize > collapsedRows) {
            const QFont font = KestroTheme::roundedFont(10, QFont::Medium);
            const qreal height = CardCanvas::lineHeight(font) + 1;
            y += stackSpacing;
            if (painter != nullptr) {
                const QString text = toggleText(scene.showingAll, scene.listSize);
                const QRectF toggle(left, y, inner, height);
                CardCanvas::drawText(*painter, toggle.adjusted(0, 1, 0, 0), Qt::AlignCenter, font,
                    KestroTheme::textMuted(), text);
                // The ring hugs the label, not the whole width the toggle takes.
                const qreal textWidth = CardCanvas::textWidth(font, text) + 8;
                if (scene.focused == Control {Action::showMore})
                    FocusRing::paint(*painter,
                        QRectF(toggle.center().x() - textWidth / 2, toggle.top(), textWidth, toggle.height()),
                        5);
                // Recorded here and not through addControl, because the area that takes the click
                // spans the full width while the ring does not.
                if (targets != nullptr)
                    targets->push_back({toggle, Control {Action::showMore}, {}});
            }
            y += height;
        }
    }

    // The confirmation strip.
    if (scene.confirmingName) {
        y += stackSpacing;
        const ToneColors red = KestroTheme::colors(PastelTone::red);
        const QFont textFont = KestroTheme::roundedFont(10.5, QFont::Medium);
        const QFont cancelFont = KestroTheme::roundedFont(10, QFont::Medium);
        const QFont confirmFont = KestroTheme::roundedFont(10, QFont::DemiBold);
        // The second term repeats the height stripButton gives its buttons; if the padding there
        // changes, this must follow, or the buttons no longer fit the strip. The 14 added below is
        // 7 above and 7 under the content.
        const qreal content
            = std::max(CardCanvas::lineHeight(textFont), CardCanvas::lineHeight(confirmFont) + 6);
        const QRectF strip(left, y, inner, content + 14);
        if (painter != nullptr) {
            fillRounded(*painter, strip, 9, red.pillBg);
            const qreal middle = strip.center().y();
            const qreal icon = SymbolImage::sideForFontSize(11);
            SymbolImage::paint(*painter, {strip.left() + 7, middle - icon / 2, icon, icon},
                QStringLiteral("exclamationmark.triangle.fill"), red.fg);
            // The buttons are laid out from the right edge inwards, since their widths depend on
            // their texts. The question then gets the room between the icon and the cancel button.
            const QRectF confirm = stripButton(painter, strip.right() - 7, middle, QStringLiteral("强制结束"),
                confirmFont, red.fg, Qt::white);
            const QRectF cancel = stripButton(painter, confirm.left() - 6, middle, QStringLiteral("取消"),
                cancelFont, KestroTheme::neutralSubtleBg(), KestroTheme::textSecondary());
            const qreal textLeft = strip.left() + 7 + icon + 6;
            const qreal textWidth = std::max(0.0, cancel.left() - 6 - textLeft);
            CardCanvas::drawText(*painter, {textLeft, strip.top(), textWidth, strip.height()},
                Qt::AlignLeft | Qt::AlignVCenter, textFont, KestroTheme::textPrimary(),
                confirmationText(*scene.confirmingName, textFont, textWidth));
            // Registered from left to right as they appear, although the confirm button was placed
            // first.
            addControl(*painter, scene, targets, cancel, 6, {Action::cancel});
            addControl(*painter, scene, targets, confirm, 6, {Action::confirm});
        }
        y += strip.height();
    }

    // The outcome strip: the text may take several lines.
    if (scene.feedback) {
        y += stackSpacing;
        const QFont font = KestroTheme::roundedFont(10.5, QFont::Medium);
        const qreal dismiss = SymbolImage::sideForFontSize(9);
        // From the inner width come off 8 of padding at each side, the dismiss symbol and a gap of
        // 8: 318 with a symbol of 11 leaves 283. At least 1 remains, so the text always has a
        // positive width to wrap in.
        const qreal textWidth = std::max(1.0, inner - 16 - dismiss - 8);
        // The height of 1e6 stands for no limit, so the wrapped text alone decides it. Wrapping
        // anywhere breaks a word longer than a line. The wrap flags and the font must match those
        // of drawText below, or the strip's height would not fit the text.
        const QRectF bounds = QFontMetricsF(font).boundingRect(
            QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, *scene.feedback);
        // The 9 is 4.5 above and 4.5 below the text, the same inset used when drawing it.
        const QRectF strip(left, y, inner, std::max(bounds.height(), dismiss) + 9);
        if (painter != nullptr) {
            fillRounded(*painter, strip, 8, KestroTheme::rowSurfaceBg());
            painter->setFont(font);
            painter->setPen(KestroTheme::textSecondary());
            painter->drawText(QRectF(strip.left() + 8, strip.top() + 4.5, textWidth, strip.height() - 9),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, *scene.feedback);
            const QRectF button(
                strip.right() - 8 - dismiss, strip.center().y() - dismiss / 2, dismiss, dismiss);
            SymbolImage::paint(*painter, button, QStringLiteral("xmark"), KestroTheme::textMuted());
            // The ring lies 2 outside the symbol and the click area 2 further, so this small
            // button reacts up to 4 beyond its symbol on each side.
            addControl(*painter, scene, targets, button.adjusted(-2, -2, 2, 2), 4, {Action::dismiss}, {}, 2);
        }
        y += strip.height();
    }
    return y + verticalPadding;
}

QString ProcessListPainter::tabTitle(ProcessSortTab tab)
{
    return tab == ProcessSortTab::memory ? QStringLiteral("内存") : QStringLiteral("CPU");
}

QString ProcessListPainter::valueText(ProcessSortTab tab, const ProcessSnapshot& process)
{
    if (tab == ProcessSortTab::memory)
        return MetricFormatter::bytes(process.memoryBytes);
    return NumberText::fixed(process.cpuPercent, 1) + u'%';
}

PastelTone ProcessListPainter::valueTone(ProcessSortTab tab, const ProcessSnapshot& process)
{
    // The higher limit is tested first, since a value above it passes the lower one too. 3 GiB
    // fails the first test and passes the second, which gives orange; exactly 4 GiB is already
    // red.
    if (tab == ProcessSortTab::memory) {
        if (process.memoryBytes >= fourGiB)
            return PastelTone::red;
        if (process.memoryBytes >= twoGiB)
            return PastelTone::orange;
        return PastelTone::purple;
    }
    // A share that is not a number fails both tests.
    if (process.cpuPercent >= 100)
        return PastelTone::red;
    // Both limits belong to the stronger tone: 50 is orange, 49.9 is blue.
    if (process.cpuPercent >= 50)
        return PastelTone::orange;
    return PastelTone::blue;
}

QString ProcessListPainter::toggleText(bool showingAll, std::size_t count)
{
    // The count plays no part here. The 3 is written into the text, so it has to be changed
    // together with collapsedRows.
    if (showingAll)
        return QStringLiteral("收起至前 3 项");
    return QStringLiteral("展开全部 ") + NumberText::integer(static_cast<int64_t>(count))
        + QStringLiteral(" 项");
}

QString ProcessListPainter::confirmationText(const QString& name, const QFont& font, qreal width)
{
    const QString before = QStringLiteral("强制结束 “");
    const QString after = QStringLiteral("”？");
    QString text = before + name + after;
    if (CardCanvas::textWidth(font, text) <= width)
        return text;
    // The name alone is cut; the pieces measured apart may shape a little wider together.
    const QFontMetricsF metrics(font);
    // What the fixed pieces leave for the name: a width of 150 with pieces of 60 and 20 gives 70.
    qreal room = width - CardCanvas::textWidth(font, before) - CardCanvas::textWidth(font, after);
    // Each try measures the joined text and gives the name 2 less if it is still too wide.
    // Starting from 70, the eighth and last try allows 56, and its text is returned whether or not
    // it fits, so the loop ends at any width.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The room can fall below zero in a narrow strip; it is held at zero for the cut.
        text = before + metrics.elidedText(name, Qt::ElideMiddle, std::max(0.0, room)) + after;
        if (CardCanvas::textWidth(font, text) <= width)
            break;
        room -= 2;
    }
    return text;
}

// The last two arguments are read only for the show-more toggle, so drawRow passes false and 0 for
// a row's buttons.
QString ProcessListPainter::controlName(Action action, bool showingAll, std::size_t listSize)
{
    switch (action) {
    case Action::cpuTab:
        return tabTitle(ProcessSortTab::cpu);
    case Action::memoryTab:
        return tabTitle(ProcessSortTab::memory);
    case Action::gentleQuit:
        return QStringLiteral("温和退出 (SIGTERM)");
    case Action::forceQuit:
        return QStringLiteral("强制退出 (SIGKILL)");
    case Action::showMore:
        return toggleText(showingAll, listSize);
    case Action::cancel:
        return QStringLiteral("取消");
    case Action::confirm:
        return QStringLiteral("强制结束");
    // Leaves the switch for the return below, which so names the dismiss button and also gives the
    // function a result after the switch. With no default label, a compiler can warn about an
    // action that was added without a name.
    case Action::dismiss:
        break;
    }
    return QStringLiteral("关闭");
}
