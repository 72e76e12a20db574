/*
 * Turns the kernel's mount table into a short list of volumes and adds capacities and labels to
 * them. refreshMounts() parses the table into m_entries, selectVolumes() picks m_volumes from
 * these, and refreshLabels() maps device names to labels; read() then joins a volume with its
 * capacities and label. Both public queries go through these steps, except that a list asked for
 * after resourceValues() takes over what that call left in m_taken. This state is changed without
 * a lock, so calls must not overlap.
 */
#include "platform/linux/LinuxVolumes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Large enough for thousands of container mounts.
constexpr std::size_t maxMountinfoSize = 16 * 1024 * 1024;

// Compared with the whole type field, so a FUSE file system needs its full name, such as
// fuse.sshfs.
constexpr std::array networkTypes {std::string_view("nfs"), std::string_view("nfs4"),
    std::string_view("cifs"), std::string_view("smb3"), std::string_view("smbfs"), std::string_view("ncpfs"),
    std::string_view("afs"), std::string_view("ceph"), std::string_view("9p"), std::string_view("glusterfs"),
    std::string_view("fuse.sshfs"), std::string_view("fuse.rclone"), std::string_view("fuse.glusterfs")};

constexpr std::array pseudoTypes {std::string_view("tmpfs"), std::string_view("devtmpfs"),
    std::string_view("ramfs"), std::string_view("proc"), std::string_view("sysfs"),
    std::string_view("overlay"), std::string_view("squashfs"), std::string_view("autofs"),
    std::string_view("devpts")};

// Places that hold the system's own mounts: boot partitions, snaps, kernel trees.
constexpr std::array systemPlaces {std::string_view("/boot"), std::string_view("/efi"),
    std::string_view("/snap"), std::string_view("/var/snap"), std::string_view("/var/lib/snapd"),
    std::string_view("/proc"), std::string_view("/sys"), std::string_view("/dev")};

// Network mounts are listed under these places or the home folder; elsewhere they are left out.
constexpr std::array networkPlaces {std::string_view("/media"), std::string_view("/mnt")};

// Compares whole path components: /mnt/a is under /mnt, but /mntx is not. A slash at the end of
// the place makes no difference, and an empty place, such as an unknown home folder, holds
// nothing.
bool isAtOrUnder(std::string_view path, std::string_view place)
{
    if (place.empty())
        return false;
    if (place == "/")
        return path.starts_with('/');
    if (place.ends_with('/'))
        place.remove_suffix(1);
    return path.starts_with(place) && (path.size() == place.size() || path[place.size()] == '/');
}

bool contains(const auto& list, std::string_view value)
{
    return std::ranges::find(list, value) != list.end();
}

bool isNetworkType(std::string_view type)
{
    return contains(networkTypes, type);
}

std::optional<int64_t> bytes(uint64_t count, uint64_t unit)
{
    // Dividing the limit tests for overflow without causing one. With a unit of 4096 the largest
    // count that passes is 2^51 - 1; one more gives no value.
    if (unit != 0 && count > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / unit)
        return std::nullopt;
    return static_cast<int64_t>(count * unit);
}

// udev writes unsafe bytes of a label as \xNN.
std::string decodeLabel(std::string_view name)
{
    std::string label;
    label.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        // An escape needs three more characters after the backslash. My\x20Disk becomes "My Disk",
        // while an incomplete or malformed escape stays as it is written.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const auto digits = name.substr(i + 2, 2);
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
            // The end pointer must be checked too: from_chars accepts the 4 of "4G" and merely
            // stops at the G.
            if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size()) {
                label.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        label.push_back(name[i]);
    }
    return label;
}

} // namespace

// An empty function object is replaced by the system's statvfs. Members are initialised in the
// order of their declaration, so m_roots must stay declared before m_mountinfo, whose path is
// built from it.
LinuxVolumes::LinuxVolumes(
    LinuxRoots roots, std::string home, StatvfsFunction statvfsFunction, std::chrono::milliseconds deadline)
    : m_roots(std::move(roots))
    , m_home(std::move(home))
    , m_statvfs(statvfsFunction ? std::move(statvfsFunction) : StatvfsFunction(::statvfs), deadline)
    , m_mountinfo(m_roots.proc + "/self/mountinfo", maxMountinfoSize)
{
}

LinuxVolumes::~LinuxVolumes()
{
    // The descriptor is -1 when the watch was never opened or could not be opened.
    if (m_mountinfoWatch >= 0)
        ::close(m_mountinfoWatch);
}

std::string LinuxVolumes::homeFolder()
{
    return QFile::encodeName(QDir::homePath()).toStdString();
}

std::string LinuxVolumes::decodeMountField(std::string_view field)
{
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            unsigned value = 0;
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value, 8);
            // All three digits must be octal and fit a byte: \040 gives 32, a space, but \777
            // would be 511 and is kept as plain text.
            if (parsed.ec == std::errc() && parsed.ptr == digits.data() + 3 && value <= 0xff) {
                decoded.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        decoded.push_back(field[i]);
    }
    return decoded;
}

void LinuxVolumes::parseMountinfo(std::string_view text, std::vector<MountEntry>& entries)
{
    // The caller's vector is refilled, so entries of an earlier table don't survive.
    entries.clear();
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        // id parent major:minor root mount-point options [optional...] - type source super-options
        fields.clear();
        // Splits at single blanks, so two in a row give an empty field and keep the later
        // positions countable.
        while (!line.empty()) {
            const auto space = line.find(' ');
            fields.push_back(line.substr(0, space));
            line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        }
        // Six fixed fields, the dash, the type and the source make nine; the super-options are not
        // used.
        if (fields.size() < 9)
            continue;
        // The number of optional fields varies, so the dash has to be searched for, starting after
        // the six fixed ones.
        const auto separator = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
        // Without a dash the distance is 0. At least 3 guarantees that separator[1] and
        // separator[2] exist.
        if (fields.end() - separator < 3)
            continue;

        const std::string_view device = fields[2];
        const auto colon = device.find(':');
        if (colon == std::string_view::npos)
            continue;
        MountEntry entry;
        const auto majorEnd = device.data() + colon;
        const auto majorParsed = std::from_chars(device.data(), majorEnd, entry.major);
        const auto minorParsed = std::from_chars(majorEnd + 1, device.data() + device.size(), entry.minor);
        // Both numbers must fill their side of the colon: 8:1 passes, 8:1x and :1 do not.
        if (colon == 0 || majorParsed.ec != std::errc() || majorParsed.ptr != majorEnd
            || minorParsed.ec != std::errc() || minorParsed.ptr != device.data() + device.size())
            continue;
        // Decoding comes after the split, since a decoded space would otherwise cut a path in two.
        entry.root = decodeMountField(fields[3]);
        entry.mountPoint = decodeMountField(fields[4]);
        entry.fsType = decodeMountField(separator[1]);
        entry.source = decodeMountField(separator[2]);
        if (!entry.mountPoint.starts_with('/'))
            continue;
        entries.push_back(std::move(entry));
    }
}

std::string LinuxVolumes::deviceName(const std::string& source) const
{
    // Gives the name under which refreshLabels() files a label. If /dev/mapper/data links to
    // ../dm-0 the result is dm-0; a plain node such as /dev/sda1 is no link, so reading it fails
    // and its own name, sda1, is used.
    if (!source.starts_with("/dev/"))
        return {};
    // /dev/mapper/... and similar names are links to the kernel's device node.
    const std::filesystem::path node = m_roots.dev + source.substr(4);
    std::error_code error;
    const auto target = std::filesystem::read_symlink(node, error);
    return (error ? node : target).filename().string();
}

void LinuxVolumes::selectVolumes()
{
    m_volumes.clear();

    // Of several mounts at one place only the last is visible.
    std::vector<bool> visible(m_entries.size(), false);
    // The views point into the strings of m_entries, which must not change while this set is in
    // use.
    std::unordered_set<std::string_view> seenPlaces;
    // Walking backwards makes the first insertion of a place its last mount. For /, /mnt/a, /mnt/a
    // the entries 0 and 2 are visible and 1 is hidden.
    for (std::size_t i = m_entries.size(); i-- > 0;)
        visible[i] = seenPlaces.insert(m_entries[i].mountPoint).second;

    std::set<std::pair<unsigned, unsigned>> listedDevices;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const MountEntry& entry = m_entries[i];
        // The root is taken before the filters below, so it is listed even when its type is
        // overlay or another pseudo type. Its device is recorded to keep further mounts of it out.
        if (visible[i] && entry.mountPoint == "/") {
            m_volumes.push_back(Volume {.path = entry.mountPoint,
                .displayPath = QStringLiteral("/"),
                .kind = isNetworkType(entry.fsType) ? Kind::network : Kind::local,
                .deviceName = deviceName(entry.source)});
            listedDevices.emplace(entry.major, entry.minor);
        }
    }

    // A device mounted more than once is listed at its first mount of the whole file
    // system (root "/"), else at its first mount.
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const MountEntry& entry = m_entries[i];
        if (!visible[i] || entry.mountPoint == "/")
            continue;
        if (isNetworkType(entry.fsType)) {
            if (isAtOrUnder(entry.mountPoint, m_home) || std::ranges::any_of(networkPlaces, [&](auto place) {
                    return isAtOrUnder(entry.mountPoint, place);
                }))
                chosen.push_back(i);
            continue;
        }
        // The source must be a device node; the type and place filters then drop what is mounted
        // from one but isn't a volume of the user's.
        if (!entry.source.starts_with("/dev/") || entry.source.starts_with("/dev/loop")
            || contains(pseudoTypes, entry.fsType) || std::ranges::any_of(systemPlaces, [&](auto place) {
                   return isAtOrUnder(entry.mountPoint, place);
               }))
            continue;
        const auto device = std::make_pair(entry.major, entry.minor);
        if (listedDevices.contains(device))
            continue;
        // Looks for an earlier choice with the same device numbers. Network mounts are passed
        // over, as they are not merged by device.
        const auto same = std::ranges::find_if(chosen, [&](std::size_t j) {
            return !isNetworkType(m_entries[j].fsType) && m_entries[j].major == entry.major
                && m_entries[j].minor == entry.minor;
        });
        if (same == chosen.end())
            chosen.push_back(i);
        else if (m_entries[*same].root != "/" && entry.root == "/")
            *same = i;
    }
    // Replacing a choice puts a later index in an earlier slot. If 3 and 5 were chosen and 7
    // replaces 3, the list is 7, 5 until sorting restores mount order.
    std::ranges::sort(chosen);

    for (const std::size_t i : chosen) {
        const MountEntry& entry = m_entries[i];
        const bool network = isNetworkType(entry.fsType);
        m_volumes.push_back(Volume {.path = entry.mountPoint,
            .displayPath = QFile::decodeName(QByteArray::fromStdString(entry.mountPoint)),
            .kind = network ? Kind::network : Kind::local,
            .deviceName = network ? std::string() : deviceName(entry.source)});
    }
}

bool LinuxVolumes::refreshMounts()
{
    // The watch is opened before the table is first read and then kept open, so a mount that
    // changes between the two is flagged at the next poll.
    if (m_mountinfoWatch < 0) {
        m_mountinfoWatch = ::open(m_mountinfo.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct statfs system { };
        m_watchIsKernel = m_mountinfoWatch >= 0 && ::fstatfs(m_mountinfoWatch, &system) == 0
            && system.f_type == PROC_SUPER_MAGIC;
    }
    // The kernel flags the mount table's file when a mount comes or goes; other files
    // (recorded trees) are read every time.
    bool changed = !m_haveTable || !m_watchIsKernel;
    if (!changed) {
        pollfd watch {.fd = m_mountinfoWatch, .events = POLLPRI, .revents = 0};
        // A timeout of 0 makes this a query that returns at once. The kernel reports a change once
        // per open descriptor, so the table has to be read when it does.
        changed = ::poll(&watch, 1, 0) != 0;
        changed = changed && (watch.revents & (POLLERR | POLLPRI | POLLNVAL));
    }
    if (changed) {
        const auto text = m_mountinfo.read();
        m_haveTable = text.has_value();
        // A failed read empties the lists rather than leave old mounts in them. As m_haveTable is
        // now false, the next call reads again without asking the watch.
        if (!m_haveTable) {
            m_entries.clear();
            m_volumes.clear();
        } else {
            parseMountinfo(*text, m_entries);
            selectVolumes();
        }
    }
    // Done even when the mounts are unchanged, because a label can change without a mount coming
    // or going.
    refreshLabels();
    return m_haveTable;
}

void LinuxVolumes::refreshLabels()
{
    const std::string folder = m_roots.dev + "/disk/by-label";
    struct stat status { };
    // Without the folder there are no labels. Forgetting its state as well makes sure that it is
    // read when it comes back.
    if (::stat(folder.c_str(), &status) != 0) {
        m_labels.clear();
        m_labelsSeen.reset();
        return;
    }
    // File times tick in jiffies, so a link added within the tick of the last look leaves
    // the time alone; a folder changed moments ago is read again until it settles.
    const bool settled
        = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec)
        > std::chrono::seconds(2);
    const LabelFolderState state {status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size};
    // Both conditions are needed: a folder changed one second ago is read again even if its state
    // looks the same, one changed ten seconds ago is not.
    if (settled && m_labelsSeen == state)
        return;
    m_labelsSeen = state;
    m_labels.clear();
    std::error_code error;
    // The link's name is the label and its target names the device: a link Data to ../../sda1 is
    // stored as sda1 -> Data. If several links lead to one device, the first one met is kept.
    for (const auto& link : std::filesystem::directory_iterator(folder, error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(link.path(), linkError);
        if (linkError)
            continue;
        const std::string label = decodeLabel(link.path().filename().string());
        if (!label.empty())
            m_labels.emplace(target.filename().string(), QString::fromUtf8(label));
    }
}

std::optional<struct statvfs> LinuxVolumes::capacities(const std::string& path)
{
    // Values are reused for exactly the same path and only if that call got some; otherwise the
    // file system is asked.
    if (m_taken && m_taken->path == path && m_taken->values)
        return m_taken->values;
    return m_statvfs.call(path);
}

std::optional<Volumes::ResourceValues> LinuxVolumes::read(const Volume& volume)
{
    const std::optional<struct statvfs> values = capacities(volume.path);
    if (!values)
        return std::nullopt;

    // statvfs counts blocks in units of f_frsize; f_bsize stands in when a file system leaves that
    // at 0.
    const uint64_t unit = values->f_frsize != 0 ? values->f_frsize : values->f_bsize;
    ResourceValues result;
    result.totalCapacity = bytes(values->f_blocks, unit);
    // f_bavail leaves out the blocks reserved for the superuser, so this can be less than the free
    // space.
    result.availableCapacity = bytes(values->f_bavail, unit);
    if (!volume.deviceName.empty()) {
        if (const auto label = m_labels.find(volume.deviceName); label != m_labels.end())
            result.name = label->second;
    }
    return result;
}

std::optional<Volumes::ResourceValues> LinuxVolumes::resourceValues(const QString& path)
{
    const bool haveTable = refreshMounts();
    const std::string raw = QFile::encodeName(path).toStdString();
    // Stored before read() runs, so that capacities() finds these values and a successful call
    // isn't repeated.
    m_taken = Taken {.haveTable = haveTable, .path = raw, .values = m_statvfs.call(raw)};
    if (const auto listed = std::ranges::find(m_volumes, raw, &Volume::path); listed != m_volumes.end())
        return read(*listed);

    // Any other path: the volume it lies on, named by its label when it is a mount point.
    Volume volume;
    volume.path = raw;
    // Stays so when no mount is found for the path; the volume then gets no device name and no
    // label.
    volume.kind = Kind::network;
    if (haveTable) {
        const MountEntry* holder = nullptr;
        for (const MountEntry& entry : m_entries) {
            // The longest matching mount point wins: /mnt/a/b lies on /mnt/a rather than on /mnt
            // or /. At equal length the later mount wins, being the one that covers the other.
            if (isAtOrUnder(raw, entry.mountPoint)
                && (!holder || entry.mountPoint.size() >= holder->mountPoint.size()))
                holder = &entry;
        }
        if (holder) {
            volume.kind = isNetworkType(holder->fsType) ? Kind::network : Kind::local;
            // A folder inside a volume gets the capacities but not the label.
            if (holder->mountPoint == raw && volume.kind == Kind::local)
                volume.deviceName = deviceName(holder->source);
        }
    }
    return read(volume);
}

std::optional<std::vector<Volumes::MountedVolume>> LinuxVolumes::mountedVolumes()
{
    // Taken out at once, so that one resourceValues() call serves one list at most, even when this
    // returns early.
    const std::optional<Taken> taken = std::exchange(m_taken, std::nullopt);
    if (!(taken ? taken->haveTable : refreshMounts()))
        return std::nullopt;
    // Put back for the loop, where read() looks for the values through capacities(), and cleared
    // after it so that a later call starts afresh.
    m_taken = taken;
    std::vector<MountedVolume> result;
    result.reserve(m_volumes.size());
    // A volume whose capacities can't be had still gets its entry, so one silent mount doesn't
    // spoil the list.
    for (const Volume& volume : m_volumes)
        result.push_back(MountedVolume {.path = volume.displayPath, .values = read(volume)});
    m_taken.reset();
    return result;
}
