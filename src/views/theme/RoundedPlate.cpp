#include "views/theme/RoundedPlate.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// Positions and sizes in device pixels, to a 64th of a pixel: finer than an antialiased edge
// shows.
constexpr qreal steps = 64;
// A plate larger than this is filled directly: copying it would keep too much memory for it.
constexpr qsizetype largestPlate = 1024 * 1024; // bytes
constexpr qsizetype keptBytes = 4 * 1024 * 1024;

struct Key {
    int x; // where the plate starts within its first pixel
    int y;
    int width;
    int height;
    int radius;
    QRgb color;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.x, key.y, key.width, key.height, key.radius, key.color);
}

int inSteps(qreal pixels)
{
    return static_cast<int>(std::lround(pixels * steps));
}

void fillDirectly(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

} // namespace

void RoundedPlate::fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    // Copied only where a device pixel of the plate is one of the target: no rotation, no shear,
    // the same scale both ways, antialiased as the widgets paint.
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale
        || !painter.testRenderHint(QPainter::Antialiasing)) {
        fillDirectly(painter, rect, radius, color);
        return;
    }
    const QRectF target = device.mapRect(rect);
    const QPointF origin(std::floor(target.left()), std::floor(target.top()));
    const Key key {inSteps(target.left() - origin.x()), inSteps(target.top() - origin.y()),
        inSteps(target.width()), inSteps(target.height()), inSteps(radius * scale), color.rgba()};
    const QSize pixels(static_cast<int>(std::ceil(target.right() - origin.x())),
        static_cast<int>(std::ceil(target.bottom() - origin.y())));
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (bytes > largestPlate) {
        fillDirectly(painter, rect, radius, color);
        return;
    }

    // Per thread (windows paint on the main one), the least used going first.
    thread_local QCache<Key, QImage> plates(keptBytes);
    const QImage* plate = plates.object(key);
    if (plate == nullptr) {
        auto* drawn = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn->fill(Qt::transparent);
        {
            QPainter p(drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(key.color));
            const qreal r = key.radius / steps;
            p.drawRoundedRect(
                QRectF(key.x / steps, key.y / steps, key.width / steps, key.height / steps), r, r);
        }
        if (!plates.insert(key, drawn, bytes) || (plate = plates.object(key)) == nullptr) {
            fillDirectly(painter, rect, radius, color);
            return;
        }
    }
    // On whole device pixels and at the plate's own size, so it is copied, not resampled.
    painter.save();
    const QPointF topLeft = device.inverted().map(origin);
    painter.drawImage(QRectF(topLeft, QSizeF(pixels) / scale), *plate, plate->rect());
    painter.restore();
}
