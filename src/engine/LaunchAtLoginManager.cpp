/*
 * Turns start at login on and off by writing or deleting one desktop entry in the autostart
 * directory, and reads the switch state back from that file. No separate flag is saved: the entry
 * on disk decides, so changes made by other programs show up at the next refresh. The free
 * functions above the class turn a path into an Exec value and parse an entry's text. Both public
 * operations first ask whether the copy is installed and touch no file when it is not.
 */
#include "engine/LaunchAtLoginManager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringView>

#include <algorithm>
#include <map>

#include "platform/InstalledCopy.h"

namespace {

const QString entryFileName = QStringLiteral(MIREVAL_APP_ID ".desktop");

// Characters that make the desktop-entry rules quote an argument of Exec.
bool isReserved(QChar c)
{
    return QStringView(u" \t\n\"'\\><~|&;$*?#()`").contains(c);
}

// One argument of an Exec value, as the desktop-entry rules write it: percent signs doubled,
// quoted when it holds a reserved character (with ", `, $ and \ escaped inside the quotes),
// then escaped as any string value is (\, newline, tab, carriage return).
QString execArgument(const QString& argument)
{
    // First pass, quoting for Exec. A path /opt/a$b holds a reserved character and becomes
    // "/opt/a\$b" with its quotes.
    QString quoted;
    // An empty argument needs the quotes too, or it would vanish from the command line.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    if (needsQuotes)
        quoted += u'"';
    for (const QChar c : argument) {
        if (c == u'%')
            quoted += QStringLiteral("%%");
        else if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            quoted += u'\\' + QString(c);
        else
            quoted += c;
    }
    if (needsQuotes)
        quoted += u'"';

    // Second pass, string escaping. It must come after the quoting, because it also doubles the
    // backslashes added there: "/opt/a\$b" ends as "/opt/a\\$b", and one literal backslash ends as
    // four.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

// The keys of the file's [Desktop Entry] group; nothing when it has no such group.
std::optional<std::map<QString, QString>> desktopEntryGroup(const QString& contents)
{
    // Stays unset until the group header is seen, so an empty group differs from a missing one.
    std::optional<std::map<QString, QString>> keys;
    bool inGroup = false;
    for (QStringView line : QStringView(contents).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other header ends the group, so keys of an action group are not mixed in.
            inGroup = line == u"[Desktop Entry]";
            if (inGroup && !keys)
                keys.emplace();
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. Lines without one,
        // or with nothing before it, are skipped; of duplicate keys the last wins.
        const auto equals = line.indexOf(u'=');
        if (inGroup && equals > 0)
            (*keys)[line.first(equals).trimmed().toString()] = line.sliced(equals + 1).trimmed().toString();
    }
    return keys;
}

} // namespace

LaunchAtLoginManager::LaunchAtLoginManager(
    const InstalledCopy& installedCopy, QString autostartDirectory, QObject* parent)
    : QObject(parent)
    , m_installedCopy(installedCopy)
    , m_autostartDirectory(std::move(autostartDirectory))
{
    refresh();
}

QString LaunchAtLoginManager::defaultAutostartDirectory()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base
        = QDir::isAbsolutePath(configHome) ? configHome : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

void LaunchAtLoginManager::refresh()
{
    if (!m_installedCopy.isInstalled()) {
        assignEnabled(false);
        assignStatusMessage(QStringLiteral("请通过打包后的 Mireval 运行以启用开机自启"));
        return;
    }
    assignEnabled(isRegistered());
    // An autostart entry needs nobody's approval, so there is nothing more to say.
    assignStatusMessage(std::nullopt);
}

void LaunchAtLoginManager::setEnabled(bool enabled)
{
    if (!m_installedCopy.isInstalled()) {
        assignStatusMessage(QStringLiteral("请先将应用打包为 Mireval 再开启登录自启动"));
        assignEnabled(false);
        return;
    }
    if (const std::optional<QString> error = enabled ? registerEntry() : unregisterEntry()) {
        assignStatusMessage(QStringLiteral("设置失败：") + *error);
        // Reads the file again instead of calling refresh(), which would clear the error text just
        // set.
        assignEnabled(isRegistered());
        return;
    }
    refresh();
}

QString LaunchAtLoginManager::entryPath() const
{
    return QDir(m_autostartDirectory).filePath(entryFileName);
}

bool LaunchAtLoginManager::isRegistered() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto keys = desktopEntryGroup(QString::fromUtf8(file.readAll()));
    if (!keys)
        return false;
    // A session skips an entry marked hidden, and GNOME one switched off with its own key.
    const auto valueOf = [&](const QString& key) {
        const auto it = keys->find(key);
        return it == keys->end() ? QString() : it->second;
    };
    // A missing key reads as an empty string and so leaves the entry enabled.
    return valueOf(QStringLiteral("Hidden")) != QLatin1StringView("true")
        && valueOf(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1StringView("false");
}

std::optional<QString> LaunchAtLoginManager::registerEntry()
{
    // The result is not needed: if the directory is still missing, opening the file fails and
    // supplies the error.
    QDir().mkpath(m_autostartDirectory);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Replaces the whole entry, so a Hidden or GNOME key that had switched it off is gone
    // afterwards.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Mireval\n"
                                            "Exec=")
        + execArgument(m_installedCopy.executablePath()) + QStringLiteral("\nTerminal=false\n");
    file.write(contents.toUtf8());
    // An earlier write error also makes the commit fail, and the previous entry then stays as it
    // was.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> LaunchAtLoginManager::unregisterEntry()
{
    QFile file(entryPath());
    // An absent entry is already the wanted result, while removing it would report an error.
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return file.errorString();
    return std::nullopt;
}

void LaunchAtLoginManager::assignEnabled(bool enabled)
{
    m_isEnabled = enabled;
    emit isEnabledChanged(m_isEnabled);
}

void LaunchAtLoginManager::assignStatusMessage(std::optional<QString> message)
{
    m_statusMessage = std::move(message);
    emit statusMessageChanged(m_statusMessage);
}
