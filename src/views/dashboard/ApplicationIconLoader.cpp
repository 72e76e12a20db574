#include "views/dashboard/ApplicationIconLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

// A raster icon larger than this is no icon; it is not decoded at all.
constexpr int maximumRasterSide = 4096;

// An SVG can name other files (an <image> of a path), which drawing it would open as they are: a
// named pipe there would hold the loader for good. Only images inside the file (data: URLs) and
// references within it are let through.
bool namesOtherFiles(const QByteArray& svg)
{
    static const QRegularExpression image(
        QStringLiteral("<image\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reference(
        QStringLiteral("href\\s*=\\s*[\"']\\s*([^\"']*)"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(svg);
    for (const QRegularExpressionMatch& tag : image.globalMatch(text)) {
        for (const QRegularExpressionMatch& target : reference.globalMatch(tag.captured())) {
            const QString value = target.captured(1);
            if (!value.startsWith(u"data:", Qt::CaseInsensitive) && !value.startsWith(u'#'))
                return true;
        }
    }
    return false;
}

QImage renderSvg(const QByteArray& svg, const QSize& box)
{
    if (namesOtherFiles(svg))
        return {};
    QSvgRenderer renderer(svg);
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
    // Compressed SVG would hide what it names from the check: not taken.
    if (image.format == u"svgz")
        return {};
    if (image.format == u"svg")
        return renderSvg(image.bytes, box);
    QBuffer buffer;
    buffer.setData(image.bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content decides, whatever the name says: an SVG under another name is drawn as one,
    // with its check.
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty() || format == "svgz")
        return {};
    if (format == "svg")
        return renderSvg(image.bytes, box);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumRasterSide || size.height() > maximumRasterSide)
        return {};
    if (size.width() > pixels || size.height() > pixels)
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}));
    return reader.read();
}
