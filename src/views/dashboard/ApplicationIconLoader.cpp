#include "views/dashboard/ApplicationIconLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// A raster icon larger than this is no icon; it is not decoded at all.
constexpr int maximumRasterSide = 4096;

} // namespace

ApplicationIconLoader::ApplicationIconLoader(MetricsStore::IconReader reader, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
{
    // One at a time: icons come rarely, and in the order they are asked for.
    m_pool.setMaxThreadCount(1);
}

ApplicationIconLoader::~ApplicationIconLoader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

QIcon ApplicationIconLoader::icon(const QString& iconName)
{
    if (const auto known = m_icons.constFind(iconName); known != m_icons.cend())
        return known->value_or(QIcon());
    m_icons.insert(iconName, std::nullopt);
    // The theme is the desktop's, which only the GUI thread may ask for.
    m_pool.start([this, reader = m_reader, iconName, theme = QIcon::themeName()] {
        const auto file = reader(iconName, theme, imagePixels);
        QImage image = file ? decode(*file, imagePixels) : QImage();
        // Pixmaps belong to the GUI thread. A call posted to a loader that is gone meanwhile is
        // dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, iconName, image = std::move(image)] {
                const bool loaded = !image.isNull();
                m_icons.insert(iconName, loaded ? QIcon(QPixmap::fromImage(image)) : QIcon());
                if (loaded)
                    emit iconLoaded(iconName);
            },
            Qt::QueuedConnection);
    });
    return {};
}

QImage ApplicationIconLoader::decode(const Workspace::IconImage& image, int pixels)
{
    const QSize box(pixels, pixels);
    if (image.format == u"svg" || image.format == u"svgz") {
        QSvgRenderer renderer(image.bytes);
        if (!renderer.isValid())
            return {};
        const QSize size = renderer.defaultSize().isEmpty()
            ? box
            : renderer.defaultSize().scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
        QImage rendered(size, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        renderer.render(&painter);
        return rendered;
    }
    QBuffer buffer;
    buffer.setData(image.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, image.format.toLatin1());
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumRasterSide || size.height() > maximumRasterSide)
        return {};
    if (size.width() > pixels || size.height() > pixels)
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}));
    return reader.read();
}
