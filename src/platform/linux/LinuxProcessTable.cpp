#include "platform/linux/LinuxProcessTable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <numeric>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Reads from the start until the end of the file or a full buffer; nothing on a read error,
// with errno telling which. The kernel hands out as much of a /proc file as fits in one read,
// so a short read is its end and saves the call that would only confirm it. Reading at an
// offset lets a kept descriptor be read again without seeking.
std::optional<std::size_t> readAll(int fd, std::span<char> buffer)
{
    std::size_t used = 0;
    while (used < buffer.size()) {
        const std::size_t wanted = buffer.size() - used;
        const ssize_t count = ::pread(fd, buffer.data() + used, wanted, static_cast<off_t>(used));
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

// What the descriptor limit leaves for kept files: all but a quarter of it, and at least 512
// descriptors, for everything else the program opens.
std::size_t defaultDescriptorBudget()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? rlim_t {1} << 20 : limit.rlim_cur;
    const rlim_t reserve = std::max<rlim_t>(512, soft / 4);
    return soft > reserve ? static_cast<std::size_t>(soft - reserve) : 0;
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

LinuxProcessTable::LinuxProcessTable(
    const LinuxRoots& roots, std::optional<std::size_t> descriptorBudget, LinuxMeminfo* sharedMeminfo)
    : m_procFd(::open(roots.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_listFd(::open(roots.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_cLocale(::newlocale(LC_ALL_MASK, "C", nullptr))
    , m_budget(descriptorBudget.value_or(defaultDescriptorBudget()))
    , m_ownMeminfo(
          sharedMeminfo != nullptr ? std::nullopt : std::optional<LinuxMeminfo>(std::in_place, roots))
    , m_meminfo(sharedMeminfo != nullptr ? *sharedMeminfo : *m_ownMeminfo)
    , m_readsLiveProc(roots.proc == LinuxRoots {}.proc)
{
    if (m_readsLiveProc && m_procFd >= 0)
        m_loadavgFd = ::openat(m_procFd, "loadavg", O_RDONLY | O_CLOEXEC);
    refreshSwapInUse();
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
    for (OpenProcess& process : m_open)
        closeFiles(process);
    if (m_procFd >= 0)
        ::close(m_procFd);
    if (m_listFd >= 0)
        ::close(m_listFd);
    if (m_loadavgFd >= 0)
        ::close(m_loadavgFd);
    if (m_cLocale)
        ::freelocale(m_cLocale);
}

bool LinuxProcessTable::listAllPids(std::vector<int32_t>& pids)
{
    const bool listed = listPids();
    pids.clear();
    pids.reserve(m_listed.size());
    for (const Listed& process : m_listed)
        pids.push_back(process.pid);
    keepListed();
    refreshSwapInUse();
    return listed;
}

std::optional<LinuxProcessTable::ProcessSet> LinuxProcessTable::processSet()
{
    if (m_loadavgFd < 0 || m_listFd < 0)
        return std::nullopt;
    struct stat root { };
    std::array<char, 128> buffer;
    const auto length = m_loadavgFd >= 0 ? readAll(m_loadavgFd, buffer) : std::nullopt;
    if (!length || ::fstat(m_listFd, &root) != 0)
        return std::nullopt;
    // "0.24 1.22 4.69 1/165 5868\n": the pid handed out last ends the line.
    std::string_view text(buffer.data(), *length);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    const auto space = text.rfind(' ');
    int64_t lastPid = 0;
    if (space == std::string_view::npos
        || std::from_chars(text.data() + space + 1, text.data() + text.size(), lastPid).ec != std::errc())
        return std::nullopt;
    return ProcessSet {static_cast<uint64_t>(root.st_nlink), lastPid};
}

bool LinuxProcessTable::listPids()
{
    // Listing /proc is the scan's costliest call. The kernel counts /proc's links as the number of
    // processes, and loadavg names the pid handed out last: while neither moved, no process
    // started (nor a thread) and none left, so the last list holds.
    const auto set = processSet();
    if (set && set == m_listedSet)
        return true;
    m_listedSet.reset();
    m_listed.clear();
    if (m_listFd < 0 || ::lseek(m_listFd, 0, SEEK_SET) != 0)
        return false;
    alignas(dirent64) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(m_listFd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            m_listed.clear();
            return false;
        }
        if (count == 0) {
            m_listedSet = set;
            return true;
        }
        for (ssize_t offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            if (const auto pid = pidFromName(entry->d_name))
                m_listed.push_back({*pid, entry->d_ino});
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
    if (stat->state == 'Z') {
        // The main thread has exited and holds no memory any more; a running thread's files
        // show the process's.
        if (!m_readStatus) {
            std::array<char, 256> statmBuffer;
            const std::string statm = threadFile(pid, "statm");
            const auto text = statm.empty() ? std::nullopt : readFile(pid, statm.c_str(), statmBuffer);
            const auto pages = text ? ProcPidParser::parseStatmAnonymousPages(*text) : std::nullopt;
            if (!pages || *pages > UINT64_MAX / m_pageSize)
                return std::nullopt;
            return ResourceUsage {stat->utime + stat->stime, *pages * m_pageSize, stat->startTime};
        }
        const std::string status = threadFile(pid, "status");
        const auto memory = status.empty() ? std::nullopt : readStatus(pid, status.c_str());
        if (!memory || !memory->rssAnon || !memory->vmSwap || *memory->rssAnon > UINT64_MAX - *memory->vmSwap)
            return std::nullopt;
        return ResourceUsage {stat->utime + stat->stime, *memory->rssAnon + *memory->vmSwap, stat->startTime};
    }
    if (!m_readStatus) {
        const auto anonymous = anonymousBytes(pid, *stat);
        if (!anonymous)
            return std::nullopt;
        return ResourceUsage {stat->utime + stat->stime, *anonymous, stat->startTime};
    }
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
    // Of a running thread where the main one has exited.
    const std::string threadStatm = stat->state == 'Z' ? threadFile(pid, "statm") : std::string();
    const auto statm = stat->state != 'Z' ? readKept(pid, true, statmBuffer)
        : threadStatm.empty()             ? std::nullopt
                                          : readFile(pid, threadStatm.c_str(), statmBuffer);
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
    ssize_t length = ::readlinkat(m_procFd, RelativePath(pid, "exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0) {
        // A main thread that has exited has no executable any more; its running threads do.
        if (!mainThreadExited(pid))
            return std::nullopt;
        const std::string exe = threadFile(pid, "exe");
        if (exe.empty())
            return std::nullopt;
        length = ::readlinkat(m_procFd, RelativePath(pid, exe.c_str()).c_str(), buffer.data(), buffer.size());
        if (length <= 0)
            return std::nullopt;
    }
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

std::optional<ProcessTable::Program> LinuxProcessTable::program(int32_t pid)
{
    if (pid <= 0 || m_procFd < 0)
        return std::nullopt;
    struct stat file { };
    // The executable itself, through the link; a main thread that has exited has none any more,
    // its running threads do.
    const auto executable = [&](const char* link) {
        return ::fstatat(m_procFd, RelativePath(pid, link).c_str(), &file, 0) == 0;
    };
    if (executable("exe")) {
        return Program {static_cast<uint64_t>(file.st_dev), static_cast<uint64_t>(file.st_ino), {}};
    }
    if (const std::string exe = mainThreadExited(pid) ? threadFile(pid, "exe") : std::string();
        !exe.empty() && executable(exe.c_str()))
        return Program {static_cast<uint64_t>(file.st_dev), static_cast<uint64_t>(file.st_ino), {}};
    // Another user's process, or one that made itself undumpable, hides its executable.
    auto shortName = name(pid);
    if (!shortName)
        return std::nullopt;
    return Program {0, 0, std::move(*shortName)};
}

int32_t LinuxProcessTable::sendSignal(
    int32_t pid, uint64_t startTime, const std::optional<Program>& program, int32_t signal)
{
    // kill(2) gives 0 and negative pids to process groups; they never name one process.
    if (pid <= 0)
        return ESRCH;
    // A recorded machine's processes are not this machine's: its pid may name anything here.
    if (!m_readsLiveProc)
        return EPERM;
    // A row whose program its scan could not read names no process to signal.
    if (!program)
        return ESRCH;
    std::array<char, 1024> buffer;
    // 0 when the signal may go; `probe` sends the null signal, which only checks permission.
    const auto check = [&](const auto& probe) -> int32_t {
        const auto stat = readStat(pid, buffer);
        // An exited process that nobody has reaped yet still takes signals, to no effect; one
        // whose main thread alone has exited runs on.
        if (!stat || stat->startTime != startTime
            || (hasExited(stat->state) && !(stat->state == 'Z' && runningThread(pid))))
            return ESRCH;
        // A process this user may not signal says so, whatever it runs (and its executable may
        // be hidden from this user).
        if (probe() != 0)
            return errno;
        // An exec keeps the pid and the start time but runs another program than the one the
        // user saw.
        return this->program(pid) == program ? 0 : ESRCH;
    };

    // The pidfd holds on to the process found now, so the check and the signal are sure to
    // reach the same one even if it ends and its pid is reused in between.
    const FileDescriptor pidfd(openPidfd(pid));
    if (pidfd.get() >= 0) {
        if (const int32_t error = check([&] { return sendToPidfd(pidfd.get(), 0); }))
            return error;
        return sendToPidfd(pidfd.get(), signal) == 0 ? 0 : errno;
    }
    // pidfd_open never refuses permission itself; EPERM is a sandbox filter that does not
    // know the call.
    if (errno != ENOSYS && errno != EPERM)
        return errno;

    // Without pidfds: check right before the signal.
    if (const int32_t error = check([&] { return ::kill(pid, 0); }))
        return error;
    return ::kill(pid, signal) == 0 ? 0 : errno;
}

QString LinuxProcessTable::errorText(int32_t errorNumber) const
{
    if (!m_cLocale)
        return QStringLiteral("Unknown error ") + QString::number(errorNumber);
    return QString::fromUtf8(::strerror_l(errorNumber, m_cLocale));
}

std::optional<ProcPidParser::Stat> LinuxProcessTable::readLiveStat(int32_t pid, std::span<char> buffer)
{
    OpenProcess* process = findOpen(pid);
    if (process && process->kernelThread)
        return std::nullopt;
    const auto text = readKept(pid, false, buffer);
    auto stat = text ? ProcPidParser::parseStat(*text) : std::nullopt;
    const bool kernelThread = stat && (stat->flags & ProcPidParser::kernelThreadFlag) != 0;
    if (kernelThread && process) {
        // A kernel thread stays one; its files are of no more use.
        closeFiles(*process);
        process->kernelThread = true;
    }
    if (!stat || kernelThread)
        return std::nullopt;
    // A main thread that has exited while others run leaves a live process.
    if (hasExited(stat->state) && !(stat->state == 'Z' && runningThread(pid)))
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

std::optional<ProcPidParser::StatusMemory> LinuxProcessTable::readStatus(int32_t pid, const char* file) const
{
    const FileDescriptor fd(openFile(pid, file));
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

std::optional<int32_t> LinuxProcessTable::runningThread(int32_t pid) const
{
    const FileDescriptor tasks(openFile(pid, "task"));
    if (tasks.get() < 0)
        return std::nullopt;
    alignas(dirent64) std::array<char, 4096> entries;
    std::array<char, 1024> buffer;
    for (;;) {
        const ssize_t count = ::getdents64(tasks.get(), entries.data(), entries.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        for (ssize_t offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + offset);
            offset += entry->d_reclen;
            const auto tid = pidFromName(entry->d_name);
            if (!tid || *tid == pid)
                continue;
            const std::string stat = "task/" + std::to_string(*tid) + "/stat";
            const auto text = readFile(pid, stat.c_str(), buffer);
            const auto parsed = text ? ProcPidParser::parseStat(*text) : std::nullopt;
            if (parsed && !hasExited(parsed->state))
                return tid;
        }
    }
}

bool LinuxProcessTable::mainThreadExited(int32_t pid)
{
    std::array<char, 1024> buffer;
    const auto text = readKept(pid, false, buffer);
    const auto stat = text ? ProcPidParser::parseStat(*text) : std::nullopt;
    return stat && hasExited(stat->state);
}

std::string LinuxProcessTable::threadFile(int32_t pid, const char* file) const
{
    const auto thread = runningThread(pid);
    return thread ? "task/" + std::to_string(*thread) + '/' + file : std::string();
}

int LinuxProcessTable::openFile(int32_t pid, const char* file) const
{
    if (pid <= 0 || m_procFd < 0)
        return -1;
    return ::openat(m_procFd, RelativePath(pid, file).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

std::optional<std::string_view> LinuxProcessTable::readKept(int32_t pid, bool statm, std::span<char> buffer)
{
    const char* file = statm ? "statm" : "stat";
    OpenProcess* process = findOpen(pid);
    if (!process)
        return readFile(pid, file, buffer);
    if (int& kept = statm ? process->statm : process->stat; kept >= 0) {
        if (const auto length = readAll(kept, buffer))
            return std::string_view(buffer.data(), *length);
        if (errno != ESRCH)
            return std::nullopt;
        // The process these files belong to has ended; whoever has the pid now is read afresh.
        closeFiles(*process);
    }
    const int fd = openFile(pid, file);
    if (fd < 0)
        return std::nullopt;
    const auto length = readAll(fd, buffer);
    if (length && m_held < m_budget) {
        (statm ? process->statm : process->stat) = fd;
        ++m_held;
    } else {
        ::close(fd);
    }
    if (!length)
        return std::nullopt;
    return std::string_view(buffer.data(), *length);
}

std::optional<uint64_t> LinuxProcessTable::anonymousBytes(int32_t pid, const ProcPidParser::Stat& stat)
{
    std::optional<MemoryMark> mark;
    if (stat.virtualSize && stat.residentPages)
        mark = MemoryMark {stat.minorFaults, stat.majorFaults, *stat.virtualSize, *stat.residentPages};
    // Only through a kept stat descriptor is the process sure to be the one of the last reading.
    OpenProcess* process = findOpen(pid);
    if (process && process->stat >= 0 && mark && process->mark == mark)
        return process->anonymousPages * m_pageSize;

    std::array<char, 256> buffer;
    const auto statm = readKept(pid, true, buffer);
    const auto pages = statm ? ProcPidParser::parseStatmAnonymousPages(*statm) : std::nullopt;
    if (!pages || *pages > UINT64_MAX / m_pageSize)
        return std::nullopt;
    process = findOpen(pid);
    if (process && process->stat >= 0) {
        process->mark = mark;
        process->anonymousPages = *pages;
    }
    return *pages * m_pageSize;
}

LinuxProcessTable::OpenProcess* LinuxProcessTable::findOpen(int32_t pid)
{
    const auto it = std::lower_bound(m_open.begin(), m_open.end(), pid,
        [](const OpenProcess& process, int32_t value) { return process.pid < value; });
    return it != m_open.end() && it->pid == pid ? &*it : nullptr;
}

void LinuxProcessTable::closeFiles(OpenProcess& process)
{
    process.mark.reset();
    for (int* fd : {&process.stat, &process.statm}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
            --m_held;
        }
    }
}

void LinuxProcessTable::keepListed()
{
    if (!std::is_sorted(m_listed.begin(), m_listed.end()))
        std::stable_sort(m_listed.begin(), m_listed.end());
    // A merge of two sorted lists: the files of processes no longer listed, or listed under a
    // new entry, are closed, those of the others carried over.
    m_nextOpen.clear();
    m_nextOpen.reserve(m_listed.size());
    auto old = m_open.begin();
    for (const Listed& listed : m_listed) {
        if (!m_nextOpen.empty() && m_nextOpen.back().pid == listed.pid)
            continue;
        for (; old != m_open.end() && old->pid <= listed.pid; ++old) {
            if (old->pid == listed.pid && old->entry == listed.entry)
                break;
            closeFiles(*old);
        }
        if (old != m_open.end() && old->pid == listed.pid)
            m_nextOpen.push_back(*old++);
        else
            m_nextOpen.push_back(OpenProcess {.pid = listed.pid, .entry = listed.entry});
    }
    for (; old != m_open.end(); ++old)
        closeFiles(*old);
    m_open.swap(m_nextOpen);
}

void LinuxProcessTable::refreshSwapInUse()
{
    // Within a tick the memory readings have just read the file.
    const auto memory = m_meminfo.read(LinuxMeminfo::shareAge);
    m_readStatus
        = !memory || !memory->swapTotal || !memory->swapFree || *memory->swapFree < *memory->swapTotal;
}

bool LinuxProcessTable::raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
