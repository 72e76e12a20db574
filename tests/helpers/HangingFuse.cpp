// A FUSE file system whose statfs never returns, as a hung FUSE daemon or a dying disk behaves:
// an empty root folder, and every capacity question left unanswered until the process is killed.
//
// usage: mireval_hanging_fuse -f <mount-point>
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

int getattr(const char* path, struct stat* status, fuse_file_info*)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    std::memset(status, 0, sizeof *status);
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
}

int statfs(const char*, struct statvfs*)
{
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    fuse_operations operations {};
    operations.getattr = getattr;
    operations.statfs = statfs;
    return fuse_main(argc, argv, &operations, nullptr);
}
