#include "platform/linux/LinuxWorkspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "platform/linux/RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// systemd writes every byte outside its unit-name alphabet as "\xNN".
std::optional<QString> unescapeUnitName(QStringView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            if (i + 3 >= text.size() || text[i + 1] != u'x' || !isHexDigit(text[i + 2])
                || !isHexDigit(text[i + 3]))
                return std::nullopt;
            bytes.append(static_cast<char>(text.sliced(i + 2, 2).toUInt(nullptr, 16)));
            i += 3;
        } else if (text[i].unicode() < 0x80) {
            bytes.append(static_cast<char>(text[i].unicode()));
        } else {
            return std::nullopt;
        }
    }
    return QString::fromUtf8(bytes);
}

// The Desktop Entry escapes of a value: \s, \n, \t, \r and \\.
QString unescapeValue(QStringView value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            result.append(value[i]);
            continue;
        }
        switch (value[++i].unicode()) {
        case u's':
            result.append(u' ');
            break;
        case u'n':
            result.append(u'\n');
            break;
        case u't':
            result.append(u'\t');
            break;
        case u'r':
            result.append(u'\r');
            break;
        default:
            result.append(value[i]);
            break;
        }
    }
    return result;
}

// The keys to try for the name, most specific first, as the Desktop Entry rules match a
// locale lang_COUNTRY.ENCODING@MODIFIER.
QStringList nameKeys(const QString& locale)
{
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.sliced(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    QString country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        country = rest.sliced(underscore + 1);
        rest.truncate(underscore);
    }
    const QString& lang = rest;

    QStringList keys;
    const auto add = [&](const QString& tag) { keys.append(QStringLiteral("Name[") + tag + u']'); };
    if (!lang.isEmpty() && lang != u"C" && lang != u"POSIX") {
        if (!country.isEmpty() && !modifier.isEmpty())
            add(lang + u'_' + country + u'@' + modifier);
        if (!country.isEmpty())
            add(lang + u'_' + country);
        if (!modifier.isEmpty())
            add(lang + u'@' + modifier);
        add(lang);
    }
    keys.append(QStringLiteral("Name"));
    return keys;
}

// The arguments of an Exec value (its general escapes already undone): split at blanks outside
// double quotes, inside which a backslash takes the next character as it is.
QStringList execArguments(QStringView exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < exec.size())
                current.append(exec[++i]);
            else
                current.append(c);
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(std::exchange(current, {}));
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"')
                quoted = true;
            else
                current.append(c);
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// "%f", "%U" and the like: where the launcher puts files, URLs and the entry's own details.
bool isFieldCode(const QString& argument)
{
    return argument.size() == 2 && argument[0] == u'%' && QStringView(u"fFuUickdDnNvm").contains(argument[1]);
}

// The file a program name or path stands for, with every link followed, as the kernel names a
// process's executable; empty when there is none.
QString canonicalProgram(const QString& program)
{
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    return path.startsWith(u'/') ? QFileInfo(path).canonicalFilePath() : QString();
}

// The lowest pid of a unit's cgroup: the process that was launched, before its children.
std::optional<int32_t> mainPid(const QString& unitPath)
{
    QFile file(unitPath + QStringLiteral("/cgroup.procs"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<int32_t> lowest;
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool ok = false;
        const int32_t pid = line.toInt(&ok);
        if (ok && pid > 0 && (!lowest || pid < *lowest))
            lowest = pid;
    }
    return lowest;
}

} // namespace

LinuxWorkspace::LinuxWorkspace(const LinuxRoots& roots)
    : LinuxWorkspace(roots, ::getuid(), defaultApplicationDirs(), defaultMessagesLocale())
{
}

LinuxWorkspace::LinuxWorkspace(
    const LinuxRoots& roots, uint32_t uid, QStringList applicationDirs, QString messagesLocale)
    : m_iconTheme(LinuxIconTheme::defaultIconDirs(dataDirs()), LinuxIconTheme::defaultPixmapDirs(dataDirs()))
    , m_applicationDirs(std::move(applicationDirs))
    , m_nameKeys(nameKeys(messagesLocale))
{
    // The user manager's applications, in the unified hierarchy, the hybrid layout's
    // unified tree, or the legacy named systemd tree.
    const QString user = QString::number(uid);
    const QString slice = QStringLiteral("/user.slice/user-") + user + QStringLiteral(".slice/user@") + user
        + QStringLiteral(".service/app.slice");
    const QString cgroup = QString::fromStdString(roots.sys) + QStringLiteral("/fs/cgroup");
    for (const QString& hierarchy : {QString(), QStringLiteral("/unified"), QStringLiteral("/systemd")})
        m_cgroupRoots.append(cgroup + hierarchy + slice);
}

std::vector<Workspace::RunningApplication> LinuxWorkspace::runningApplications()
{
    std::vector<RunningApplication> applications;
    for (const QString& slice : m_cgroupRoots) {
        if (QFileInfo(slice).isDir()) {
            addApplications(slice, 0, applications);
            break;
        }
    }
    return applications;
}

std::optional<QString> LinuxWorkspace::iconOfExecutable(const QString& executablePath)
{
    if (!m_executableIcons)
        readExecutableIcons();
    return m_executableIcons->value(executablePath);
}

void LinuxWorkspace::readExecutableIcons()
{
    m_executableIcons.emplace();
    QSet<QString> ids;
    for (const QString& dir : m_applicationDirs) {
        for (const QString& file : QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files))
            ids.insert(file.chopped(8));
    }
    for (const QString& id : ids) {
        // The entry of the id is the one its first folder holds, as for running applications.
        const std::optional<DesktopEntry>& entry = desktopEntry(id);
        if (!entry || !entry->icon || entry->program.isEmpty())
            continue;
        const QString executable = canonicalProgram(entry->program);
        if (executable.isEmpty())
            continue;
        const auto known = m_executableIcons->constFind(executable);
        if (known == m_executableIcons->cend())
            m_executableIcons->insert(executable, entry->icon);
        else if (*known != entry->icon)
            m_executableIcons->insert(executable, std::nullopt);
    }
}

std::optional<Workspace::IconImage> LinuxWorkspace::iconImage(
    const QString& iconName, const QString& themeName, int pixels)
{
    // Desktop entries hold absolute paths and theme names only.
    const QString path = iconName.startsWith(u'/') ? iconName : m_iconTheme.find(iconName, themeName, pixels);
    if (path.isEmpty())
        return std::nullopt;
    auto bytes = RegularFile::read(path, maximumIconBytes);
    if (!bytes)
        return std::nullopt;
    const QString suffix = QFileInfo(path).suffix().toLower();
    return IconImage {std::move(*bytes), suffix};
}

bool LinuxWorkspace::terminateApplication(int32_t)
{
    return false;
}

void LinuxWorkspace::addApplications(
    const QString& slicePath, int depth, std::vector<RunningApplication>& applications)
{
    const QStringList units
        = QDir(slicePath).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& unit : units) {
        const QString unitPath = slicePath + u'/' + unit;
        // Some desktops group the units in sub-slices of app.slice.
        if (unit.endsWith(QStringLiteral(".slice"))) {
            if (depth == 0)
                addApplications(unitPath, depth + 1, applications);
            continue;
        }
        const auto desktopId = desktopIdFromUnit(unit);
        if (!desktopId)
            continue;
        const auto pid = mainPid(unitPath);
        if (!pid)
            continue;
        const auto& entry = desktopEntry(*desktopId);
        if (!entry)
            continue;
        applications.push_back({*pid, entry->name, entry->path, *desktopId, entry->icon});
    }
}

std::optional<QString> LinuxWorkspace::desktopIdFromUnit(const QString& unitName)
{
    QStringView body(unitName);
    if (!body.startsWith(u"app-"))
        return std::nullopt;
    body = body.sliced(4);
    if (body.endsWith(u".scope")) {
        body.chop(6);
        const qsizetype dash = body.lastIndexOf(u'-');
        if (dash < 0)
            return std::nullopt;
        body.truncate(dash); // the scope's own number
    } else if (body.endsWith(u".service")) {
        body.chop(8);
        if (const qsizetype at = body.indexOf(u'@'); at >= 0)
            body.truncate(at);
    } else {
        return std::nullopt;
    }
    // What is left is "<launcher>-<id>" or "<id>"; a dash of the id itself is escaped.
    const qsizetype dash = body.indexOf(u'-');
    if (dash >= 0) {
        if (body.indexOf(u'-', dash + 1) >= 0)
            return std::nullopt;
        body = body.sliced(dash + 1);
    }
    auto id = unescapeUnitName(body);
    if (!id || id->isEmpty() || id->contains(u'/'))
        return std::nullopt;
    return id;
}

QStringList LinuxWorkspace::dataDirs()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString systemDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (systemDirs.isEmpty())
        systemDirs = QStringLiteral("/usr/local/share:/usr/share");
    return QStringList {dataHome} + systemDirs.split(u':', Qt::SkipEmptyParts);
}

QStringList LinuxWorkspace::defaultApplicationDirs()
{
    QStringList dirs;
    for (const QString& dir : dataDirs())
        dirs.append(dir + QStringLiteral("/applications"));
    return dirs;
}

QString LinuxWorkspace::defaultMessagesLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

const std::optional<LinuxWorkspace::DesktopEntry>& LinuxWorkspace::desktopEntry(const QString& desktopId)
{
    if (const auto known = m_entries.constFind(desktopId); known != m_entries.cend())
        return *known;
    std::optional<DesktopEntry> entry;
    for (const QString& dir : m_applicationDirs) {
        const QString path = dir + u'/' + desktopId + QStringLiteral(".desktop");
        if (QFileInfo(path).isFile()) {
            entry = readDesktopEntry(path);
            break;
        }
    }
    return *m_entries.insert(desktopId, std::move(entry));
}

std::optional<LinuxWorkspace::DesktopEntry> LinuxWorkspace::readDesktopEntry(const QString& path) const
{
    // A desktop entry is a few kilobytes; a larger file (or a named pipe) is no desktop entry.
    const auto bytes = RegularFile::read(path, 1024 * 1024);
    if (!bytes)
        return std::nullopt;
    QHash<QString, QString> values;
    bool inMainGroup = false;
    for (const QByteArray& rawLine : bytes->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.first(equals).trimmed();
        const bool wanted
            = key.startsWith(QStringLiteral("Name")) || key == u"Icon" || key == u"Exec" || key == u"TryExec";
        if (wanted && !values.contains(key))
            values.insert(key, unescapeValue(QStringView(line).sliced(equals + 1).trimmed()));
    }
    DesktopEntry entry {std::nullopt, QFileInfo(path).absoluteFilePath(), std::nullopt, {}};
    for (const QString& key : m_nameKeys) {
        if (const auto value = values.constFind(key); value != values.cend()) {
            entry.name = *value;
            break;
        }
    }
    // A theme name, or an absolute path; a relative path means nothing here.
    if (const QString icon = values.value(QStringLiteral("Icon"));
        !icon.isEmpty() && (icon.startsWith(u'/') || !icon.contains(u'/')))
        entry.icon = icon;
    // Only an Exec that runs the program alone names it: with arguments of its own it is a shell
    // or an interpreter running someone else's program. TryExec names no program of its own (it
    // would hand an interpreter's icon to every script it runs); it only confirms the entry, which
    // counts for nothing while the program it names is not there.
    const QStringList exec = execArguments(values.value(QStringLiteral("Exec")));
    const QString tryExec = values.value(QStringLiteral("TryExec"));
    if (!exec.isEmpty() && std::all_of(exec.begin() + 1, exec.end(), isFieldCode)
        && (tryExec.isEmpty() || !canonicalProgram(tryExec).isEmpty()))
        entry.program = exec.front();
    return entry;
}
