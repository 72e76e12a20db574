/*
 * Shows what the current layout looks like in a menu bar and how wide it is expected to be. The
 * bar is painted by paintEvent in a strip that the layout's top margin keeps free, while the
 * estimate and its advice are child widgets below it. Samples from the store repaint only the bar;
 * the two pills change only in refresh, which the owner must call when settings change, since
 * nothing here listens for that.
 */
#include "views/preferences/LiveMenuBarPreview.h"

#include "engine/MetricsStore.h"
#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "views/preferences/PrefsText.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/SymbolImage.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal horizontalPadding = 14;
constexpr qreal verticalPadding = 9;
constexpr qreal barHeight = StatusItemRenderer::imageHeight + 2 * verticalPadding;
constexpr qreal barRadius = 11;
constexpr qreal rowGap = 11;
constexpr qreal symbolFontSize = 11;
// Wider than this, the status items crowd a menu bar that a camera housing shortens.
constexpr double wideLimitPt = 180;

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace

LiveMenuBarPreview::LiveMenuBarPreview(MetricsStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_widthPill(new PastelPill(QString(), PastelTone::blue, std::nullopt, 11, QFont::DemiBold))
    , m_advicePill(new PastelPill(QString(), PastelTone::green, std::nullopt, 10.5, QFont::Medium))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    // The top margin reserves the strip that paintEvent draws into; without it the width row would
    // lie over the bar. sizeHint counts the same strip.
    stack->setContentsMargins(0, qCeil(barHeight + rowGap), 0, 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* estimate = new QHBoxLayout;
    estimate->setSpacing(6);
    estimate->addWidget(new PrefsText(QStringLiteral("预计菜单栏占用宽度"),
        KestroTheme::roundedFont(11.5, QFont::Normal), &KestroTheme::textSecondary, PrefsText::Lines::one));
    estimate->addWidget(m_widthPill);
    row->addLayout(estimate);
    row->addStretch(1);
    row->addWidget(m_advicePill);
    // The labels and pills were made without a parent; joining this widget's own layout gives them
    // one, and with it their owner.
    stack->addLayout(row);

    // Every sample brings new readings; the images follow them.
    connect(&store, &MetricsStore::cpuChanged, this, [this] { update(barRect().toAlignedRect()); });
    // Both pills were made with empty text, so they need this first reading.
    refresh();
}

LiveMenuBarPreview::Advice LiveMenuBarPreview::adviceFor(double widthPt)
{
    // The limit itself still counts as narrow: 180 gets the green advice, 180.5 the orange one. A
    // NaN fails the comparison and also ends up green.
    if (widthPt > wideLimitPt)
        return {QStringLiteral("较宽 · 建议切回融合双行"), PastelTone::orange,
            QStringLiteral("exclamationmark.triangle.fill")};
    return {QStringLiteral("刘海屏友好"), PastelTone::green, QStringLiteral("checkmark.circle.fill")};
}

QString LiveMenuBarPreview::widthText(double widthPt)
{
    // Converting NaN or an infinity to an integer is undefined, so these show as 0; 140.9 shows as
    // 140.
    const double whole = std::isfinite(widthPt) ? std::trunc(widthPt) : 0;
    return QStringLiteral("约 ") + NumberText::integer(static_cast<int64_t>(whole)) + QStringLiteral(" pt");
}

void LiveMenuBarPreview::refresh()
{
    const double width = m_store.settings().estimatedMenuBarWidthPt();
    m_widthPill->setText(widthText(width));
    // Text, tone and icon are set together from one Advice, so the pill can't mix the looks of two
    // verdicts.
    const Advice advice = adviceFor(width);
    m_advicePill->setText(advice.text);
    m_advicePill->setTone(advice.tone);
    m_advicePill->setIcon(advice.icon);
    update(barRect().toAlignedRect());
}

QSize LiveMenuBarPreview::sizeHint() const
{
    return {400, qCeil(barHeight + rowGap) + m_widthPill->sizeHint().height()};
}

QRectF LiveMenuBarPreview::barRect() const
{
    return {0, 0, static_cast<qreal>(width()), barHeight};
}

std::vector<StatusItemImage> LiveMenuBarPreview::previewImages() const
{
    const AppSettings& settings = m_store.settings();
    const MenuBarReadings readings = MenuBarReadings::from(m_store);
    // Rendering at the widget's own pixel ratio keeps the images sharp on a high-density screen.
    const qreal ratio = devicePixelRatioF();
    std::vector<StatusItemImage> images;
    switch (settings.layoutMode()) {
    case MenuBarLayoutMode::compactStack:
        images.push_back(StatusItemRenderer::renderCompactStack(readings, settings, true, ratio));
        break;
    case MenuBarLayoutMode::singleIcon:
        images.push_back(StatusItemRenderer::renderSingleIcon(readings, settings, true, ratio));
        break;
    case MenuBarLayoutMode::modular:
        // One image per enabled module, in the order the settings hold them; the other two layouts
        // yield a single image.
        for (const MenuBarModuleKind kind : settings.enabledModularItems())
            images.push_back(StatusItemRenderer::renderModule(kind, readings, settings, true, ratio));
        break;
    }
    return images;
}

void LiveMenuBarPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bar = barRect();
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.25F, 0.28F, 0.56F));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.48F, 0.31F, 0.54F));
    gradient.setColorAt(1, QColor::fromRgbF(0.62F, 0.34F, 0.45F));
    QPainterPath shape;
    shape.addRoundedRect(bar, barRadius, barRadius);
    // The clip rounds the corners of the plain rectangle filled next, and stays on for the rest of
    // the paint, so symbols and status items are cut at the bar's edge too.
    painter.setClipPath(shape);
    painter.fillRect(bar, gradient);

    const qreal centreY = bar.center().y();
    const qreal symbolSide = SymbolImage::sideForFontSize(symbolFontSize);

    // Left: the system's mark and the front application's first menu.
    qreal x = bar.left() + horizontalPadding;
    SymbolImage::paint(painter, QRectF(x, centreY - symbolSide / 2, symbolSide, symbolSide),
        QStringLiteral("apple.logo"), white(0.75));
    x += symbolSide + 8;
    const QFont appFont = KestroTheme::roundedFont(11, QFont::DemiBold);
    painter.setFont(appFont);
    painter.setPen(white(0.8));
    painter.drawText(QRectF(x, bar.top(), bar.width() / 2, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("文件"));

    // Right, from the right end: three system symbols, 9 apart, then the status items.
    qreal right = bar.right() - horizontalPadding;
    // Placement runs leftwards, so the first name is the rightmost symbol. The gap taken after the
    // last one also separates it from the status items.
    for (const QString& name :
        {QStringLiteral("switch.2"), QStringLiteral("magnifyingglass"), QStringLiteral("wifi")}) {
        right -= symbolSide;
        SymbolImage::paint(
            painter, QRectF(right, centreY - symbolSide / 2, symbolSide, symbolSide), name, white(0.78));
        right -= 9;
    }
    const std::vector<StatusItemImage> images = previewImages();
    qreal total = 0;
    for (const StatusItemImage& image : images)
        total += image.widthPt;
    // There is one gap fewer than there are images: widths 30, 40 and 50 make 120 + 12 = 132. The
    // empty case is split off because size() is unsigned and 0 - 1 would wrap to a huge number.
    total += 6 * (images.empty() ? 0 : static_cast<qreal>(images.size() - 1));
    // Drawn for a dark bar, a template image is white already; a coloured one keeps its colours.
    x = right - total;
    for (const StatusItemImage& image : images) {
        // The target rectangle is in points, so an image rendered with more pixels for a dense
        // screen comes out finer, not larger.
        painter.drawImage(QRectF(x, centreY - StatusItemRenderer::imageHeight / 2, image.widthPt,
                              StatusItemRenderer::imageHeight),
            image.image);
        x += image.widthPt + 6;
    }
}
