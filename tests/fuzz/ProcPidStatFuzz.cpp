// The /proc/<pid> parsers on arbitrary text, and the process table's line-by-line reading
// of a status file against the parser on the whole text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/ProcPidParser.h"

namespace {

// A one-process tree whose status file each input replaces.
struct Tree {
    Tree()
    {
        // In memory where there is such a file system: a disk makes every run a write.
        char inMemory[] = "/dev/shm/procpidfuzz-XXXXXX";
        char onDisk[] = "/tmp/procpidfuzz-XXXXXX";
        const char* made = ::mkdtemp(inMemory);
        if (!made)
            made = ::mkdtemp(onDisk);
        if (!made)
            std::abort();
        roots.proc = made;
        const std::string dir = roots.proc + "/1";
        if (::mkdir(dir.c_str(), 0700) != 0)
            std::abort();
        std::ofstream(dir + "/stat") << "1 (fuzz) S 0 1 1 0 -1 4194304 0 0 0 0 3 4 0 0 20 0 1 0 99 0 0\n";
        statusPath = dir + "/status";
    }
    ~Tree()
    {
        std::remove(statusPath.c_str());
        std::remove((roots.proc + "/1/stat").c_str());
        std::remove((roots.proc + "/1").c_str());
        std::remove(roots.proc.c_str());
    }

    LinuxRoots roots;
    std::string statusPath;
};

bool linesFitTheReader(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if ((end == std::string_view::npos ? text.size() : end) >= 4096)
            return false;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto stat = ProcPidParser::parseStat(text)) {
        // The name points into the text.
        if (stat->comm.data() < text.data()
            || stat->comm.data() + stat->comm.size() > text.data() + text.size())
            std::abort();
    }
    ProcPidParser::parseStatmResidentPages(text);
    const auto memory = ProcPidParser::parseStatus(text);

    static Tree tree;
    std::ofstream(tree.statusPath, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(size));
    LinuxProcessTable table(tree.roots);
    const auto usage = table.resourceUsage(1);
    if (linesFitTheReader(text)) {
        const bool complete
            = memory.rssAnon && memory.vmSwap && *memory.rssAnon <= UINT64_MAX - *memory.vmSwap;
        if (usage.has_value() != complete)
            std::abort();
        if (usage && usage->physicalFootprint != *memory.rssAnon + *memory.vmSwap)
            std::abort();
    }
    return 0;
}
