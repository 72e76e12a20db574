#include "views/theme/SymbolImage.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSvgRenderer>
#include <QTransform>

#include <algorithm>
#include <cmath>

// Resources of a static library are linked in only when something names their initialiser,
// which has to happen outside any namespace.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(Symbols);
}

namespace {

struct Mapping {
    const char* symbol;
    const char* icon; // file name in @mdi/svg, without ".svg"; Symbols.qrc embeds each one
};

// The one table from the design's symbol names to the Material Design Icons drawn for them.
constexpr Mapping table[] = {
    // dashboard header, cards and HUD
    {"chevron.down", "chevron-down"},
    {"chevron.up", "chevron-up"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"pin", "pin-outline"},
    {"pin.fill", "pin"},
    {"gearshape.fill", "cog"},
    {"cpu", "chip"},
    {"cpu.fill", "chip"},
    {"memorychip", "memory"},
    {"memorychip.fill", "memory"},
    {"thermometer.high", "thermometer-high"},
    {"fan.fill", "fan"},
    {"display", "monitor"},
    {"paperplane.fill", "send"},
    {"internaldrive.fill", "harddisk"},
    {"battery.100percent", "battery"},
    {"bolt.batteryblock.fill", "battery-charging"},
    // process list
    {"bolt.shield.fill", "shield-alert"},
    {"lock.fill", "lock"},
    {"xmark", "close"},
    {"xmark.circle.fill", "close-circle"},
    {"bolt.circle.fill", "lightning-bolt-circle"},
    // preferences
    {"menubar.rectangle", "dock-top"},
    {"paintpalette.fill", "palette"},
    {"gauge.with.dots.needle.67percent", "speedometer"},
    {"bell.badge.fill", "bell-badge"},
    {"waveform.path.ecg", "pulse"},
    {"arrow.counterclockwise", "restore"},
    {"globe", "web"},
    {"checkmark.circle.fill", "check-circle"},
    {"circle", "circle-outline"},
    {"exclamationmark.triangle.fill", "alert"},
    {"moon.stars.fill", "weather-night"},
    {"sparkles", "creation"},
    {"rectangle.3.group.fill", "view-dashboard"},
    {"slider.horizontal.3", "tune"},
    {"circle.circle.fill", "record-circle"},
    {"square.grid.3x2.fill", "view-module"},
    {"square.grid.2x2.fill", "view-grid"},
    {"rectangle.split.3x1.fill", "view-column"},
    {"drop.halffull", "water-opacity"},
    {"paintbrush.fill", "brush"},
    {"power.circle.fill", "power"},
    {"ruler.fill", "ruler"},
    {"rectangle.stack.fill", "card-multiple"},
    {"bolt.fill", "lightning-bolt"},
    {"leaf.fill", "leaf"},
    // the menu-bar preview's imitation of a desktop's top bar: the desktop's own logo
    {"apple.logo", "linux"},
    {"wifi", "wifi"},
    {"magnifyingglass", "magnify"},
    {"switch.2", "toggle-switch"},
};

const QHash<QString, QString>& iconFiles()
{
    static const QHash<QString, QString> files = [] {
        initSymbolResources();
        QHash<QString, QString> map;
        for (const Mapping& m : table)
            map.insert(QLatin1StringView(m.symbol),
                QStringLiteral(":/mireval/symbols/") + QLatin1StringView(m.icon) + QStringLiteral(".svg"));
        return map;
    }();
    return files;
}

struct Key {
    QString name;
    int side;
    QRgb color;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.name, key.side, key.color);
}

// Tinted renderings; a few hundred small images at most in practice, bounded by their bytes.
QCache<Key, QImage>& imageCache()
{
    static QCache<Key, QImage> cache(8 * 1024 * 1024);
    return cache;
}

QImage render(const QString& file, int side, const QColor& color)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, side, side));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

} // namespace

bool SymbolImage::has(const QString& name)
{
    return iconFiles().contains(name);
}

QStringList SymbolImage::names()
{
    QStringList names;
    for (const Mapping& m : table)
        names.append(QLatin1StringView(m.symbol));
    return names;
}

qreal SymbolImage::sideForFontSize(qreal pointSize)
{
    return pointSize * 24.0 / 20.0;
}

void SymbolImage::paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    const qreal side = std::min(box.width(), box.height());
    if (!(side > 0) || !std::isfinite(side) || !std::isfinite(box.x()) || !std::isfinite(box.y()))
        return;
    const auto file = iconFiles().constFind(name);
    if (file == iconFiles().constEnd())
        return;

    // Rendered at the device's pixel size, so the symbol is as sharp as the text beside it.
    const QTransform device = painter.deviceTransform();
    const qreal measured = std::hypot(device.m11(), device.m12());
    const qreal scale = std::isfinite(measured) && measured > 0 ? measured : 1.0;
    const qreal pixels = side * scale;
    const int pixelSide = static_cast<int>(std::lround(std::clamp(pixels, 1.0, 1024.0)));

    const Key key {name, pixelSide, color.rgba()};
    QCache<Key, QImage>& cache = imageCache();
    const QImage* image = cache.object(key);
    if (image == nullptr) {
        auto* rendered = new QImage(render(*file, pixelSide, color));
        const qsizetype bytes = rendered->sizeInBytes();
        if (!cache.insert(key, rendered, bytes))
            return;
        image = cache.object(key);
        if (image == nullptr)
            return;
    }

    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    if (device.type() <= QTransform::TxScale) {
        // On whole device pixels and at the image's own size, so the image is copied, not
        // resampled.
        const QPointF corner = device.map(target.topLeft());
        const QPointF snapped(std::round(corner.x()), std::round(corner.y()));
        const QPointF topLeft = device.inverted().map(snapped);
        const qreal logicalSide = pixelSide / scale;
        painter.drawImage(QRectF(topLeft, QSizeF(logicalSide, logicalSide)), *image, image->rect());
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *image, image->rect());
    }
    painter.restore();
}
