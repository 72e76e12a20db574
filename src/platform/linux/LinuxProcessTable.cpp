#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// "<pid>/<file>" relative to the /proc handle.
struct RelativePath {
    std::array<char, 64> text {};

    RelativePath(int32_t pid, const char* file)
    {
        char* end = std::to_chars(text.data(), text.data() + 16, pid).ptr;
        *end++ = '/';
        const std::size_t length
            = std::min(std::strlen(file), static_cast<std::size_t>(text.data() + text.size() - end - 1));
        std::memcpy(end, file, length);
        end[length] = '\0';
    }
    const char* c_str() const { return text.data(); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until the end of the file or a full buffer; nothing on a read error. The kernel
// hands out as much of a /proc file as fits in one read, so a short read is its end and
// saves the call that would only confirm it.
std::optional<std::size_t> readAll(int fd, std::span<char> buffer)
{
    std::size_t used = 0;
    while (used < buffer.size()) {
        const std::size_t wanted = buffer.size() - used;
        const ssize_t count = ::read(fd, buffer.data() + used, wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        used += static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(count) < wanted)
            break;
    }
    return used;
}

// Called through syscall(2): not every C library declares them (or declares them for C++).
int openPidfd(int32_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

int sendToPidfd(int pidfd, int32_t signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0U));
}

bool hasExited(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

// Only the positive decimal names of /proc are processes.
std::optional<int32_t> pidFromName(std::string_view name)
{
    const auto value = ProcPidParser::parseUnsigned(name);
    if (!value || *value == 0 || *value > static_cast<uint64_t>(INT32_MAX))
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

} // namespace

LinuxProcessTable::LinuxProcessTable(const LinuxRoots& roots)
    : m_procFd(::open(roots.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_listFd(::open(roots.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_cLocale(::newlocale(LC_ALL_MASK, "C", nullptr))
{
    if (const long pageSize = ::sysconf(_SC_PAGESIZE); pageSize > 0)
        m_pageSize = static_cast<uint64_t>(pageSize);
    // Processor times in /proc count clock ticks.
    long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        ticksPerSecond = 100;
    const long divisor = std::gcd(1'000'000'000L, ticksPerSecond);
    m_timebase
        = {static_cast<uint32_t>(1'000'000'000L / divisor), static_cast<uint32_t>(ticksPerSecond / divisor)};
}

LinuxProcessTable::~LinuxProcessTable()
{
    if (m_procFd >= 0)
        ::close(m_procFd);
    if (m_listFd >= 0)
        ::close(m_listFd);
    if (m_cLocale)
        ::freelocale(m_cLocale);
}

bool LinuxProcessTable::listAllPids(std::vector<int32_t>& pids)
{
    pids.clear();
    if (m_listFd < 0 || ::lseek(m_listFd, 0, SEEK_SET) != 0)
        return false;
    alignas(dirent64) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(m_listFd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            pids.clear();
            return false;
        }
        if (count == 0)
            return true;
        for (ssize_t offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            if (const auto pid = pidFromName(entry->d_name))
                pids.push_back(*pid);
            offset += entry->d_reclen;
        }
    }
}

std::optional<ProcessTable::ResourceUsage> LinuxProcessTable::resourceUsage(int32_t pid)
{
    std::array<char, 1024> buffer;
    const auto stat = readLiveStat(pid, buffer);
    if (!stat)
        return std::nullopt;
    const auto memory = readStatus(pid);
    if (!memory || !memory->rssAnon || !memory->vmSwap || *memory->rssAnon > UINT64_MAX - *memory->vmSwap)
        return std::nullopt;
    return ResourceUsage {stat->utime + stat->stime, *memory->rssAnon + *memory->vmSwap, stat->startTime};
}

std::optional<ProcessTable::TaskInfo> LinuxProcessTable::taskInfo(int32_t pid)
{
    std::array<char, 1024> buffer;
    const auto stat = readLiveStat(pid, buffer);
    if (!stat)
        return std::nullopt;
    std::array<char, 256> statmBuffer;
    const auto statm = readFile(pid, "statm", statmBuffer);
    const auto pages = statm ? ProcPidParser::parseStatmResidentPages(*statm) : std::nullopt;
    if (!pages || *pages > UINT64_MAX / m_pageSize)
        return std::nullopt;
    return TaskInfo {stat->utime + stat->stime, *pages * m_pageSize, stat->startTime};
}

std::optional<std::string> LinuxProcessTable::path(int32_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::array<char, 4096> buffer;
    const ssize_t length
        = ::readlinkat(m_procFd, RelativePath(pid, "exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0)
        return std::nullopt;
    std::string_view target(buffer.data(), static_cast<std::size_t>(length));
    // The kernel marks an executable that was replaced or removed since it started.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted) && target.size() > deleted.size())
        target.remove_suffix(deleted.size());
    return std::string(target);
}

std::optional<std::string> LinuxProcessTable::name(int32_t pid)
{
    std::array<char, 128> buffer;
    auto comm = readFile(pid, "comm", buffer);
    if (!comm || comm->empty())
        return std::nullopt;
    if (comm->ends_with('\n'))
        comm->remove_suffix(1);
    return std::string(*comm);
}

int32_t LinuxProcessTable::sendSignal(int32_t pid, uint64_t startTime, int32_t signal)
{
    // kill(2) gives 0 and negative pids to process groups; they never name one process.
    if (pid <= 0)
        return ESRCH;
    std::array<char, 1024> buffer;
    const auto isSameProcess = [&] {
        const auto stat = readStat(pid, buffer);
        return stat && stat->startTime == startTime;
    };

    // The pidfd holds on to the process found now, so the check and the signal are sure to
    // reach the same one even if it ends and its pid is reused in between.
    const FileDescriptor pidfd(openPidfd(pid));
    if (pidfd.get() >= 0) {
        if (!isSameProcess())
            return ESRCH;
        return sendToPidfd(pidfd.get(), signal) == 0 ? 0 : errno;
    }
    // pidfd_open never refuses permission itself; EPERM is a sandbox filter that does not
    // know the call.
    if (errno != ENOSYS && errno != EPERM)
        return errno;

    // Without pidfds: check right before the signal.
    if (!isSameProcess())
        return ESRCH;
    return ::kill(pid, signal) == 0 ? 0 : errno;
}

QString LinuxProcessTable::errorText(int32_t errorNumber) const
{
    if (!m_cLocale)
        return QStringLiteral("Unknown error ") + QString::number(errorNumber);
    return QString::fromUtf8(::strerror_l(errorNumber, m_cLocale));
}

std::optional<ProcPidParser::Stat> LinuxProcessTable::readLiveStat(int32_t pid, std::span<char> buffer) const
{
    auto stat = readStat(pid, buffer);
    if (!stat || (stat->flags & ProcPidParser::kernelThreadFlag) != 0 || hasExited(stat->state))
        return std::nullopt;
    return stat;
}

std::optional<ProcPidParser::Stat> LinuxProcessTable::readStat(int32_t pid, std::span<char> buffer) const
{
    const auto text = readFile(pid, "stat", buffer);
    return text ? ProcPidParser::parseStat(*text) : std::nullopt;
}

std::optional<std::string_view> LinuxProcessTable::readFile(
    int32_t pid, const char* file, std::span<char> buffer) const
{
    const FileDescriptor fd(openFile(pid, file));
    if (fd.get() < 0)
        return std::nullopt;
    const auto length = readAll(fd.get(), buffer);
    if (!length)
        return std::nullopt;
    return std::string_view(buffer.data(), *length);
}

std::optional<ProcPidParser::StatusMemory> LinuxProcessTable::readStatus(int32_t pid) const
{
    const FileDescriptor fd(openFile(pid, "status"));
    if (fd.get() < 0)
        return std::nullopt;
    // Line by line through a small buffer; a line longer than it (a long group list) is skipped.
    std::array<char, 4096> buffer;
    std::size_t held = 0;
    bool skipping = false;
    ProcPidParser::StatusMemory memory;
    for (;;) {
        const std::size_t wanted = buffer.size() - held;
        const ssize_t count = ::read(fd.get(), buffer.data() + held, wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        std::string_view pending(buffer.data(), held + static_cast<std::size_t>(count));
        for (std::size_t end = pending.find('\n'); end != std::string_view::npos; end = pending.find('\n')) {
            if (!skipping)
                ProcPidParser::takeStatusLine(pending.substr(0, end), memory);
            skipping = false;
            pending.remove_prefix(end + 1);
        }
        if (static_cast<std::size_t>(count) < wanted) { // the end, as in readAll()
            if (!pending.empty() && !skipping)
                ProcPidParser::takeStatusLine(pending, memory);
            return memory;
        }
        if (pending.size() == buffer.size()) {
            skipping = true;
            held = 0;
        } else {
            std::memmove(buffer.data(), pending.data(), pending.size());
            held = pending.size();
        }
    }
}

int LinuxProcessTable::openFile(int32_t pid, const char* file) const
{
    if (pid <= 0 || m_procFd < 0)
        return -1;
    return ::openat(m_procFd, RelativePath(pid, file).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}
