#include "menubar/StatusImageText.h"

#include "models/SmallCache.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>

#include <utility>
#include <vector>

// Resources of a static library are linked in only when something names their initialiser,
// which has to happen outside any namespace.
static void initMenuBarFontResources()
{
    Q_INIT_RESOURCE(MenuBarFonts);
}

namespace StatusImageText {

// The bundled Nunito faces, registered on first use. Their files name the family themselves,
// so the family is taken from what the font database reports rather than assumed.
const QString& roundedFamily()
{
    static const QString family = [] {
        initMenuBarFontResources();
        QString name;
        const QDir dir(QStringLiteral(":/mireval/fonts"));
        for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (name.isEmpty() && !families.isEmpty())
                name = families.first();
        }
        return name.isEmpty() ? QStringLiteral("Nunito") : name;
    }();
    return family;
}

const QPaintDevice& referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

qreal capHeight(const QFont& font)
{
    // A handful of fonts, asked for on every redraw.
    thread_local SmallCache<QFont, qreal> heights;
    return heights.get(font, [&] { return QFontMetricsF(font, &referenceDevice()).capHeight(); });
}

bool centresOnInk(const QString& text)
{
    if (text == u"--" || text == u"--°" || text == u"--%")
        return true;
    // The unified ideographs lie in the basic plane: no surrogate pair is one of them, so the
    // code units are looked at as they are, with no copy of the text.
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

} // namespace StatusImageText
