/*
 * Turns an icon name into the path of an image file by walking folders in order of preference.
 * find() queues the wanted theme and its parents, has readTheme() turn each into a list of folders
 * with pixel ranges, and lets findInTheme() pick the file whose folder is nearest to the wanted
 * size. The fallback theme and then the loose pixmaps are tried only when nothing came before.
 * Nothing is cached, so each search reads the indexes again and sees the files as they are now.
 */
#include "platform/linux/LinuxIconTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include "platform/linux/RegularFile.h"

namespace {

const QString fallbackTheme = QStringLiteral("hicolor");
const QStringList extensions {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};
// An index lists a few hundred folders; a larger file is no index.
constexpr qint64 maximumIndexBytes = 1 << 20;
// Themes inherit a few others; a longer chain (or a loop) goes no further.
constexpr int maximumThemes = 12;

// A theme name is one folder name.
bool isThemeName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

// How far a folder's sizes are from the size wanted; 0 where it fits.
int distance(int minimum, int maximum, int pixels)
{
    // A folder for 32 to 48 pixels is 16 away from 64, 8 away from 24 and 0 away from 40.
    if (pixels < minimum)
        return minimum - pixels;
    if (pixels > maximum)
        return pixels - maximum;
    return 0;
}

// "48x48", "48x48@2" and "scalable" folders, for a theme without an index.
bool folderSizes(const QString& name, int& minimum, int& maximum)
{
    if (name == u"scalable") {
        minimum = 1;
        maximum = 4096;
        return true;
    }
    static const QRegularExpression sized(QStringLiteral("^(\\d{1,4})x(\\d{1,4})(?:@(\\d))?$"));
    const QRegularExpressionMatch match = sized.match(name);
    // Only square folders count: "48x32" matches the pattern but is refused because its two sides
    // differ.
    if (!match.hasMatch() || match.captured(1) != match.captured(2))
        return false;
    const int scale = match.hasCaptured(3) ? match.captured(3).toInt() : 1;
    // "48x48@2" gives 96 for both bounds; a scale of 0 counts as 1.
    minimum = maximum = match.captured(1).toInt() * std::max(scale, 1);
    return true;
}

} // namespace

LinuxIconTheme::LinuxIconTheme(QStringList iconDirs, QStringList pixmapDirs)
    : m_iconDirs(std::move(iconDirs))
    , m_pixmapDirs(std::move(pixmapDirs))
{
}

QStringList LinuxIconTheme::defaultIconDirs(const QStringList& dataDirs)
{
    QStringList dirs {QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& dir : dataDirs)
        dirs.append(dir + QStringLiteral("/icons"));
    return dirs;
}

QStringList LinuxIconTheme::defaultPixmapDirs(const QStringList& dataDirs)
{
    QStringList dirs;
    for (const QString& dir : dataDirs)
        dirs.append(dir + QStringLiteral("/pixmaps"));
    return dirs;
}

QString LinuxIconTheme::find(const QString& name, const QString& theme, int pixels) const
{
    // The name is joined into file paths below, so it must be a single plain file name that cannot
    // lead to another folder.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    // The theme, what it inherits (breadth first), and the fallback last.
    QStringList themes;
    // With no usable theme name, or with hicolor itself, the list stays empty and the search goes
    // straight to the fallback.
    if (isThemeName(theme) && theme != fallbackTheme)
        themes.append(theme);
    // The list grows while it is walked, hence the index instead of an iterator. Parents go to the
    // end, which gives the breadth-first order, and a name already listed is not added again, so
    // themes that inherit each other do not go round.
    for (qsizetype i = 0; i < themes.size() && themes.size() < maximumThemes; ++i) {
        const Theme index = readTheme(themes[i]);
        // Theme order outranks size: a 16-pixel image in the wanted theme is taken before an exact
        // 48-pixel one in a parent.
        if (const QString found = findInTheme(name, themes[i], index, pixels); !found.isEmpty())
            return found;
        for (const QString& parent : index.inherits) {
            if (isThemeName(parent) && parent != fallbackTheme && !themes.contains(parent))
                themes.append(parent);
        }
    }
    if (const QString found = findInTheme(name, fallbackTheme, readTheme(fallbackTheme), pixels);
        !found.isEmpty())
        return found;
    // Loose images carry no size, so `pixels` plays no part here. Every extension is tried in one
    // folder before the next folder.
    for (const QString& dir : m_pixmapDirs) {
        for (const QString& extension : extensions) {
            const QString path = dir + u'/' + name + extension;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

LinuxIconTheme::Theme LinuxIconTheme::readTheme(const QString& theme) const
{
    Theme result;
    for (const QString& dir : m_iconDirs) {
        const auto bytes
            = RegularFile::read(dir + u'/' + theme + QStringLiteral("/index.theme"), maximumIndexBytes);
        if (!bytes)
            continue;
        // Groups of "key=value" lines: [Icon Theme] names the folders and the parents, a group
        // named after each folder gives its sizes.
        QString group;
        QHash<QString, QHash<QString, QString>> groups;
        for (const QByteArray& rawLine : bytes->split('\n')) {
            const QString line = QString::fromUtf8(rawLine).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // "[48x48/apps]" becomes the group "48x48/apps", the same text by which the folder
                // list refers to it.
                group = line.sliced(1, line.size() - 2);
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            // The first equals sign splits the line, so a value may hold more of them. A key
            // repeated in a group keeps its last value.
            if (equals > 0 && !line.startsWith(u'#'))
                groups[group].insert(line.first(equals).trimmed(), line.sliced(equals + 1).trimmed());
        }
        const QHash<QString, QString> head = groups.value(QStringLiteral("Icon Theme"));
        result.inherits = head.value(QStringLiteral("Inherits")).split(u',', Qt::SkipEmptyParts);
        QStringList folders = head.value(QStringLiteral("Directories")).split(u',', Qt::SkipEmptyParts);
        // Scaled folders come after the plain ones, so at equal distance a plain folder that holds
        // the icon wins.
        folders += head.value(QStringLiteral("ScaledDirectories")).split(u',', Qt::SkipEmptyParts);
        for (const QString& folder : folders) {
            const auto values = groups.constFind(folder);
            // A folder without a group of its own has no known size, and one with ".." or a
            // leading slash could point outside the theme.
            if (values == groups.cend() || folder.contains(u"..") || folder.startsWith(u'/'))
                continue;
            bool ok = false;
            const int size = values->value(QStringLiteral("Size")).toInt(&ok);
            if (!ok || size <= 0)
                continue;
            // Text that is not a number converts to 0 and is raised to 1; a scale of 12 is cut to
            // 8.
            const int scale
                = std::clamp(values->value(QStringLiteral("Scale"), QStringLiteral("1")).toInt(), 1, 8);
            // An entry without a type is a Threshold one, so Size 48 alone covers 46 to 50. A type
            // other than the two tested below fits its exact size only.
            const QString type = values->value(QStringLiteral("Type"), QStringLiteral("Threshold"));
            int minimum = size;
            int maximum = size;
            if (type == u"Scalable") {
                minimum = values->value(QStringLiteral("MinSize"), QString::number(size)).toInt();
                maximum = values->value(QStringLiteral("MaxSize"), QString::number(size)).toInt();
            } else if (type == u"Threshold") {
                const int threshold = values->value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
                minimum = size - threshold;
                maximum = size + threshold;
            }
            // The bounds are kept in real pixels: Size 24 with Scale 2 and a threshold of 2 covers
            // 44 to 52.
            result.folders.append({folder.trimmed(), minimum * scale, maximum * scale});
        }
        // The first readable index settles the theme, even if it lists no usable folder; indexes
        // in later icon folders are not merged in.
        return result;
    }
    // No index: the usual folders, as they are there.
    for (const QString& dir : m_iconDirs) {
        const QDir themeDir(dir + u'/' + theme);
        for (const QString& sizeFolder : themeDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            int minimum = 0;
            int maximum = 0;
            if (!folderSizes(sizeFolder, minimum, maximum))
                continue;
            for (const QString& context : QDir(themeDir.filePath(sizeFolder))
                                              .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const QString path = sizeFolder + u'/' + context;
                // The same sub-folder may exist under several icon folders. One entry is enough,
                // because findInTheme() tries each path under all of them.
                if (std::none_of(result.folders.cbegin(), result.folders.cend(),
                        [&](const Folder& known) { return known.path == path; }))
                    result.folders.append({path, minimum, maximum});
            }
        }
    }
    return result;
}

QString LinuxIconTheme::findInTheme(
    const QString& name, const QString& theme, const Theme& index, int pixels) const
{
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const Folder& folder : index.folders) {
        const int away = distance(folder.minimum, folder.maximum, pixels);
        // The comparison is strict on purpose: at equal distance the folder listed first stays,
        // and no file is looked up for a folder that cannot improve the result.
        if (away >= bestDistance)
            continue;
        // The index may have come from one icon folder while the image lies in another, so the
        // path is tried under each, in order of preference.
        for (const QString& dir : m_iconDirs) {
            const QString stem = dir + u'/' + theme + u'/' + folder.path + u'/' + name;
            const auto extension = std::find_if(extensions.cbegin(), extensions.cend(),
                [&](const QString& suffix) { return QFileInfo(stem + suffix).isFile(); });
            if (extension != extensions.cend()) {
                best = stem + *extension;
                bestDistance = away;
                break;
            }
        }
        // No later folder can be nearer than an exact fit.
        if (bestDistance == 0)
            break;
    }
    return best;
}
