#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sys/statvfs.h>

// statvfs with a time limit. Any file system can hang its callers (a dead server, a FUSE
// daemon that stopped answering, a dying disk), so each call runs on a worker thread and is
// waited for until the deadline. A call that overruns is left to finish on its own thread, and
// its path is not asked again until it has; the next call gets a fresh worker. One caller at a
// time.
class BoundedStatvfs {
public:
    using Function = std::function<int(const char* path, struct statvfs* result)>;

    BoundedStatvfs(Function function, std::chrono::milliseconds deadline);
    ~BoundedStatvfs();
    BoundedStatvfs(const BoundedStatvfs&) = delete;
    BoundedStatvfs& operator=(const BoundedStatvfs&) = delete;

    // The values, or nothing when the call failed, overran the deadline or is still running
    // from an earlier time.
    std::optional<struct statvfs> call(const std::string& path);

private:
    struct Worker;

    std::shared_ptr<Worker> startWorker();

    Function m_function;
    std::chrono::milliseconds m_deadline;
    std::shared_ptr<Worker> m_idle;
    std::map<std::string, std::shared_ptr<Worker>, std::less<>> m_hung;
};
