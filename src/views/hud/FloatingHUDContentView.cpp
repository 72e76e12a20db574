/*
 * Paints a fixed-width panel of live readings in two stages and takes clicks on its close button.
 * Store signals ask for a repaint of the rows alone or of the whole view, depending on whether the
 * header's look differs from the one last recorded. paintEvent brings the cached backgrounds up to
 * date, copies them into the layer, draws text and charts over them and puts the result on the
 * widget at the set opacity. Painting, hit testing, the size hint and the update areas take their
 * positions from shared geometry helpers, so a change to one row's height moves everything below
 * it.
 */
#include "views/hud/FloatingHUDContentView.h"

#include "engine/MetricsStore.h"
#include "menubar/ShapedTextLine.h"
#include "models/AppSettings.h"
#include "models/MetricFormatter.h"
#include "models/NumberText.h"
#include "views/hud/HUDOpacity.h"
#include "views/theme/AreaSparklineView.h"
#include "views/theme/KestroTheme.h"
#include "views/theme/PastelPill.h"
#include "views/theme/RoundedPlate.h"
#include "views/theme/SymbolImage.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr qreal padding = 11;
constexpr qreal rowSpacing = 9;
constexpr qreal tileSpacing = 7;
constexpr qreal tilePadding = 7;
constexpr qreal sparklineHeight = 24;
constexpr qreal pillFontSize = 9.5;

QFont titleFont()
{
    return KestroTheme::roundedFont(11.5, QFont::Bold);
}
QFont chipFont()
{
    return KestroTheme::roundedFont(10, QFont::DemiBold);
}
QFont tileTitleFont()
{
    return KestroTheme::roundedFont(9.5, QFont::Bold);
}
QFont tileValueFont()
{
    return KestroTheme::roundedDigits(12, QFont::Bold);
}
QFont fanFont()
{
    return KestroTheme::roundedDigits(9.5, QFont::DemiBold);
}
qreal closeSide()
{
    return SymbolImage::sideForFontSize(13);
}
qreal fanSymbolSide()
{
    return SymbolImage::sideForFontSize(8.5);
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

// The 7 is the diameter of the severity dot paintContent draws, so the row fits its dot, both
// fonts and the close symbol.
qreal headerHeight()
{
    return std::max({7.0, lineHeight(titleFont()), lineHeight(chipFont()), closeSide()});
}

qreal tileTitleRowHeight()
{
    return std::max(lineHeight(tileTitleFont()), lineHeight(tileValueFont()));
}

// Has to add up the same parts paintTile lays out: with a title row 15 high, 7 + 15 + 5 + 24 + 7
// gives 58. A gap changed in only one of the two would shift the chart against its background.
qreal tileHeight()
{
    return tilePadding + tileTitleRowHeight() + 5 + sparklineHeight + tilePadding;
}

// Measures a sample pill with the font size and weight the real pills use, so the height is known
// without any reading.
qreal footerHeight()
{
    const qreal pill
        = PastelPill::sizeFor(QStringLiteral("↓0B"), std::nullopt, pillFontSize, QFont::DemiBold).height();
    return std::max({pill, lineHeight(fanFont()), fanSymbolSide()});
}

// The series is held by reference, so a tile must not outlive the history it was built from;
// paintContent builds and paints its tiles within one call.
struct Tile {
    QString title;
    QString value;
    PastelTone tone;
    const std::vector<double>& series;
    double scaleTop;
};

// One line in `rect` in the painter's font and pen, where its drawText would put it, from the
// lines kept: the HUD shows the same few texts tick after tick. Laid out afresh only when it does
// not fit, as drawText cuts it then.
std::shared_ptr<const ShapedTextLine> lineOf(QPainter& p, const QString& text)
{
    // The font is read from the painter here, so a caller has to set it before measuring or
    // drawing a line.
    return ShapedTextLine::of(text, p.font(), p.device());
}

void drawLine(QPainter& p, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    const std::shared_ptr<const ShapedTextLine> line = lineOf(p, text);
    if (line->box().width() > rect.width())
        p.drawText(rect, static_cast<int>(alignment), text);
    else
        line->draw(p, rect, alignment);
}

void paintTile(QPainter& p, const QRectF& box, const Tile& tile)
{
    // The tile's background is in the chrome.
    const ToneColors colors = KestroTheme::colors(tile.tone);

    const QRectF inner = box.adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QRectF titleRow(inner.left(), inner.top(), inner.width(), tileTitleRowHeight());
    // Scales the tone's own alpha instead of replacing it, so a colour that is already translucent
    // stays proportionally so.
    QColor titleColor = colors.fg;
    titleColor.setAlphaF(titleColor.alphaF() * 0.85F);
    p.setPen(titleColor);
    p.setFont(tileTitleFont());
    drawLine(p, titleRow, Qt::AlignLeft | Qt::AlignVCenter, tile.title);
    p.setPen(colors.fg);
    p.setFont(tileValueFont());
    drawLine(p, titleRow, Qt::AlignRight | Qt::AlignVCenter, tile.value);

    const QRectF chart(inner.left(), titleRow.bottom() + 5, inner.width(), sparklineHeight);
    AreaSparklineView::paint(
        p, chart, tile.series, nullptr, tile.scaleTop, colors.fg, KestroTheme::colors(PastelTone::orange).fg);
}

QString percent(double value)
{
    return NumberText::fixed(value, 0) + QLatin1Char('%');
}

} // namespace

FloatingHUDContentView::FloatingHUDContentView(
    MetricsStore& store, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_onClose(std::move(onClose))
{
    // The corners outside the rounded outline are left unpainted and need a window surface that
    // can show through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Every published sample ends with the processor history, the last series the store
    // publishes; the other families redraw the rows as well. A sample redraws the header only
    // when what it shows changed, and sends the server only what it redrew.
    const auto redrawRows = [this] {
        // Before the first paint the recorded look is empty, which compares unequal to any look,
        // so the whole view is asked for.
        if (headerLook() != m_paintedHeader)
            update();
        else
            update(rowsRect().toAlignedRect());
    };
    connect(&store, &MetricsStore::cpuHistoryChanged, this, redrawRows);
    connect(&store, &MetricsStore::gpuChanged, this, redrawRows);
    connect(&store, &MetricsStore::networkChanged, this, redrawRows);
    connect(&store, &MetricsStore::thermalChanged, this, redrawRows);
    // Opacity applies to every pixel, so a settings change cannot make do with the rows: the
    // header would stay at the old opacity.
    connect(&store.settings(), &AppSettings::changed, this, [this] { update(); });
}

FloatingHUDContentView::HeaderLook FloatingHUDContentView::headerLook() const
{
    return {m_store.overallSeverity(), m_store.hardwareProfile().chipName, m_closePressed};
}

// Starts at the tiles' top edge and stops above the bottom padding, so its height comes to one
// tile, one row gap and the footer.
QRectF FloatingHUDContentView::rowsRect()
{
    const QRectF tiles = tileRect(0);
    return {padding, tiles.top(), hudWidth - 2 * padding, contentHeight() - padding - tiles.top()};
}

qreal FloatingHUDContentView::contentHeight()
{
    return padding + headerHeight() + rowSpacing + tileHeight() + rowSpacing + footerHeight() + padding;
}

// Rounds the height up, since a fractional row height cut down to an integer would lose the bottom
// edge of the rim.
QSize FloatingHUDContentView::sizeHint() const
{
    return {static_cast<int>(hudWidth), qCeil(contentHeight())};
}

// Right-aligned to the padding and centred in the header row; a side of 16 spans x 269 to 285.
// Both painting and the mouse handlers use this rectangle.
QRectF FloatingHUDContentView::closeButtonRect() const
{
    const qreal side = closeSide();
    const qreal rowHeight = headerHeight();
    return {hudWidth - padding - side, padding + (rowHeight - side) / 2, side, side};
}

// The order is processor, memory, temperature. updateChrome and paintContent both index this array
// by tile position, so reordering it means reordering the tiles too.
std::array<PastelTone, 3> FloatingHUDContentView::tileTones() const
{
    return {PastelTone::forSeverity(m_store.cpuSeverity(), PastelTone::blue),
        PastelTone::forSeverity(m_store.memorySeverity(), PastelTone::purple),
        PastelTone::forSeverity(m_store.thermalSeverity(), PastelTone::green)};
}

// Splits what the padding and two gaps leave: (296 - 22 - 14) / 3 is about 86.67. The tiles start
// near 11, 104.67 and 198.33, and the last ends at 285, level with the right padding.
QRectF FloatingHUDContentView::tileRect(size_t index)
{
    const qreal tileWidth = (hudWidth - 2 * padding - 2 * tileSpacing) / 3;
    const qreal left = padding + static_cast<qreal>(index) * (tileWidth + tileSpacing);
    return {left, padding + headerHeight() + rowSpacing, tileWidth, tileHeight()};
}

bool FloatingHUDContentView::updateChrome(
    const QSize& pixels, qreal ratio, const std::array<PastelTone, 3>& tones)
{
    // Compares resolved colours rather than tones, so a theme change is noticed even when all
    // three grades stay the same.
    std::vector<QRgba64> colors {KestroTheme::popoverCanvas().rgba64(), KestroTheme::dividerColor().rgba64()};
    for (const PastelTone tone : tones)
        colors.push_back(KestroTheme::colors(tone).pillBg.rgba64());
    if (m_chrome.size() == pixels && m_chrome.devicePixelRatio() == ratio && colors == m_chromeColors)
        return false;
    m_chromeColors = colors;
    m_chrome = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_chrome.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, and the corners outside the outline are not drawn
    // below.
    m_chrome.fill(Qt::transparent);
    QPainter p(&m_chrome);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, hudWidth, contentHeight());
    QPainterPath outline;
    outline.addRoundedRect(bounds, 16, 16);
    p.fillPath(outline, KestroTheme::popoverCanvas());
    for (size_t i = 0; i < tones.size(); ++i) {
        QPainterPath tile;
        tile.addRoundedRect(tileRect(i), 11, 11);
        p.fillPath(tile, KestroTheme::colors(tones[i]).pillBg);
    }
    p.setPen(QPen(KestroTheme::dividerColor(), 1));
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen's width keeps the whole 1 wide stroke inside the bounds; the
    // radius shrinks by the same half, from 16 to 15.5, to stay parallel to the outline.
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    return true;
}

void FloatingHUDContentView::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    const std::array<PastelTone, 3> tones = tileTones();
    const bool newChrome = updateChrome(pixels, ratio, tones);
    const bool newLayer = m_layer.size() != pixels || m_layer.devicePixelRatio() != ratio;
    if (newLayer) {
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
    }
    // The layer outside the area asked for still holds the last paint, which the window shows;
    // new colours or a new size need all of it afresh.
    QRect area = event->rect() & rect();
    // This paint can reach only the region the event covers, so the layer is rebuilt in full now
    // and a second, full paint is scheduled to show the rest. That one finds chrome and layer up
    // to date and does not schedule another.
    if ((newChrome || newLayer) && area != rect()) {
        update();
        area = rect();
    }
    // Rounds outward to whole device pixels: at a ratio of 1.5 a top of 41 becomes 61.5 and then
    // 61. The intersection keeps the copy below inside the image.
    const QRect pixelArea = QRectF(QRectF(area).topLeft() * ratio, QRectF(area).size() * ratio)
                                .toAlignedRect()
                                .intersected(m_layer.rect());
    const auto rowBytes = static_cast<size_t>(m_layer.bytesPerLine());
    const size_t rowsStart = static_cast<size_t>(pixelArea.top()) * rowBytes;
    // Replaces the old contents with plain background, so new text is not drawn over the previous
    // one. Copying raw rows relies on both images having the same size and format, and so the same
    // bytes per line.
    std::memcpy(m_layer.bits() + rowsStart, m_chrome.constBits() + rowsStart,
        static_cast<size_t>(pixelArea.height()) * rowBytes);
    {
        QPainter layer(&m_layer);
        layer.setClipRect(QRectF(pixelArea.topLeft() / ratio, QSizeF(pixelArea.size()) / ratio));
        paintContent(layer, tones);
    }
    // The next store signal compares the header against this look to choose between the rows and
    // the whole view.
    m_paintedHeader = headerLook();
    QPainter p(this);
    p.setOpacity(HUDOpacity::effective(m_store.settings().hudOpacity()));
    // The target is in the widget's logical units and the source in the layer's pixels: at a ratio
    // of 2, pixel 22 lands at 11.
    p.drawImage(QRectF(QPointF(pixelArea.topLeft()) / ratio, QSizeF(pixelArea.size()) / ratio), m_layer,
        QRectF(pixelArea));
}

void FloatingHUDContentView::paintContent(QPainter& p, const std::array<PastelTone, 3>& tones) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const MetricsStore& store = m_store;
    const AppSettings& settings = store.settings();

    // The canvas, its rim and the tiles' backgrounds are the chrome under this. Every row lies
    // inside the padding, so nothing needs clipping to the rounded outline.
    // Header: worst grade, product, chip, close button. A sample that changed only the rows
    // repaints only them, and the header is not drawn for it.
    const qreal innerRight = hudWidth - padding;
    const qreal headerTop = padding;
    const qreal rowHeight = headerHeight();
    qreal x = padding;
    // The band ends 1 below the header row while the tiles begin 9 below it, so a rows-only area
    // rounded outward still misses it.
    if (p.clipBoundingRect().intersects(QRectF(0, 0, hudWidth, headerTop + rowHeight + 1))) {
        const qreal centreY = headerTop + rowHeight / 2;
        RoundedPlate::fill(p, QRectF(x, centreY - 3.5, 7, 7), 3.5,
            KestroTheme::colors(PastelTone::forSeverity(store.overallSeverity(), PastelTone::green)).fg);
        x += 7 + 6;
        const QString title = QStringLiteral("Mireval");
        p.setFont(titleFont());
        p.setPen(KestroTheme::textPrimary());
        const qreal titleWidth = lineOf(p, title)->width();
        // The extra unit gives the fit test in drawLine some slack over the measured width.
        drawLine(p, QRectF(x, headerTop, titleWidth + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        x += titleWidth + 6;

        const QRectF close = closeButtonRect();
        QColor closeColor = KestroTheme::textMuted();
        if (m_closePressed)
            closeColor.setAlphaF(closeColor.alphaF() * 0.6F);
        SymbolImage::paint(p, close, QStringLiteral("xmark.circle.fill"), closeColor);

        const qreal chipRight = close.left() - 6;
        // The chip gets what lies between the title and the button: with x at 90 and the button at
        // 270, 270 - 6 - 90 leaves 174. The clamp keeps a long title from producing a negative
        // width.
        const qreal chipRoom = std::max(chipRight - x, 0.0);
        const QString& chipName = store.hardwareProfile().chipName;
        p.setFont(chipFont());
        p.setPen(KestroTheme::textSecondary());
        const QString chip = lineOf(p, chipName)->width() > chipRoom
            ? QFontMetricsF(chipFont()).elidedText(chipName, Qt::ElideRight, chipRoom)
            : chipName;
        drawLine(p, QRectF(x, headerTop, chipRoom, rowHeight), Qt::AlignRight | Qt::AlignVCenter, chip);
    }

    // Tiles.
    const std::optional<double> celsius = store.thermal().primaryCelsius;
    // Positions must match tileTones, whose colours already lie in the chrome under each tile.
    const std::array<Tile, 3> tiles {{
        {QStringLiteral("CPU"), percent(store.cpu().totalUsage), tones[0], store.cpuHistory(), 100},
        {QStringLiteral("MEM"), percent(store.memory().usedPercent()), tones[1], store.memoryHistory(), 100},
        {QStringLiteral("TEMP"),
            celsius ? MetricFormatter::temperatureShort(*celsius, settings.temperatureUnit())
                    : QStringLiteral("--°"),
            tones[2], store.thermalHistory(), 110},
    }};
    for (size_t i = 0; i < tiles.size(); ++i)
        paintTile(p, tileRect(i), tiles[i]);

    // Footer: GPU load and network rates at the left, the fastest fan at the right.
    const qreal footerTop = tileRect(0).bottom() + rowSpacing;
    const qreal footerRow = footerHeight();
    std::vector<std::pair<QString, PastelTone>> pills;
    // Without a GPU reading no pill is added, and the network pills start at the left padding
    // instead.
    if (const std::optional<double> gpu = store.gpu().deviceUtilization)
        pills.emplace_back(QStringLiteral("GPU ") + percent(*gpu), PastelTone::purple);
    const bool bits = settings.networkSpeedInBits();
    pills.emplace_back(
        QStringLiteral("↓") + MetricFormatter::speed(store.network().downloadBytesPerSec, bits, true),
        PastelTone::green);
    pills.emplace_back(
        QStringLiteral("↑") + MetricFormatter::speed(store.network().uploadBytesPerSec, bits, true),
        PastelTone::blue);
    x = padding;
    for (const auto& [text, tone] : pills) {
        // Measured with the same arguments as it is painted, so the advance to the next pill
        // matches the drawn width.
        const QSizeF size = PastelPill::sizeFor(text, std::nullopt, pillFontSize, QFont::DemiBold);
        PastelPill::paint(p, QPointF(x, footerTop + (footerRow - size.height()) / 2), text, tone,
            std::nullopt, pillFontSize, QFont::DemiBold);
        x += size.width() + 6;
    }
    if (const std::optional<FanReading> fan = store.thermal().primaryFan()) {
        // The comparison is false for NaN as well as for negative speeds, so both show as 0 RPM.
        const double rpm = fan->currentRPM > 0 ? fan->currentRPM : 0.0;
        const QString text = NumberText::fixed(rpm, 0) + QStringLiteral(" RPM");
        p.setFont(fanFont());
        p.setPen(KestroTheme::textMuted());
        const qreal textWidth = lineOf(p, text)->width();
        drawLine(p, QRectF(innerRight - textWidth - 1, footerTop, textWidth + 1, footerRow),
            Qt::AlignRight | Qt::AlignVCenter, text);
        const qreal side = fanSymbolSide();
        // Placed leftward from the text: with the right edge at 285 and text 50 wide, the text box
        // starts at 234 and the symbol ends at 231.
        SymbolImage::paint(p,
            QRectF(innerRight - textWidth - 1 - 3 - side, footerTop + (footerRow - side) / 2, side, side),
            QStringLiteral("fan.fill"),
            KestroTheme::colors(PastelTone::forSeverity(store.fanSeverity(), PastelTone::blue)).fg);
    }
}

void FloatingHUDContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && closeButtonRect().contains(event->position())) {
        m_closePressed = true;
        update();
        event->accept();
        return;
    }
    // The window moves by its background.
    event->ignore();
}

// Only a press that began on the close button is handled here. Releasing outside it, or releasing
// another button first, clears the pressed look without closing.
void FloatingHUDContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_closePressed) {
        event->ignore();
        return;
    }
    m_closePressed = false;
    update();
    // The callback comes last, once the pressed state is reset and the repaint requested; no
    // member is used after it.
    if (event->button() == Qt::LeftButton && closeButtonRect().contains(event->position()) && m_onClose)
        m_onClose();
}
