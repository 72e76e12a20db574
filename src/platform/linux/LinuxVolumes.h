#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/statvfs.h>
#include <sys/types.h>

#include "platform/Volumes.h"
#include "platform/linux/BoundedStatvfs.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxRoots.h"

// Mounted volumes from /proc/self/mountinfo with capacities from statvfs.
//
// The list: "/" first, then in mount order the file systems on real block devices (not
// loop devices, pseudo file systems, /boot, /efi or snaps; each device once, so bind
// mounts and further subvolumes of a listed file system are left out) and the network
// file systems mounted under /media, /mnt or the home folder. A volume's name is its
// file-system label from /dev/disk/by-label, when it has one.
//
// statvfs runs on a worker thread and is given up after a deadline, whatever the file
// system, so a dead server, a hung FUSE daemon or a dying disk never stalls a reading; such a
// mount is skipped until that call has returned. One caller at a time.
//
// A reading asks for one path and then for the list, "/" both times: the list that follows a
// resourceValues() call takes the mount table that call checked and the values it read for
// the same path, rather than ask the kernel and the file system again.
class LinuxVolumes final : public Volumes {
public:
    using StatvfsFunction = std::function<int(const char* path, struct statvfs* result)>;

    // One line of mountinfo, escapes decoded.
    struct MountEntry {
        unsigned major = 0;
        unsigned minor = 0;
        std::string root;
        std::string mountPoint;
        std::string fsType;
        std::string source;
    };

    // `home` is the user's home folder (raw path bytes); `statvfsFunction` defaults to
    // statvfs(3).
    explicit LinuxVolumes(LinuxRoots roots = {}, std::string home = homeFolder(),
        StatvfsFunction statvfsFunction = {},
        std::chrono::milliseconds deadline = std::chrono::milliseconds(200));
    ~LinuxVolumes() override;
    LinuxVolumes(const LinuxVolumes&) = delete;
    LinuxVolumes& operator=(const LinuxVolumes&) = delete;

    std::optional<ResourceValues> resourceValues(const QString& path) override;
    std::optional<std::vector<MountedVolume>> mountedVolumes() override;

    // The lines of `text` that have every field; others are skipped.
    static void parseMountinfo(std::string_view text, std::vector<MountEntry>& entries);
    // Undoes the octal escapes (\040 for a space, ...) of a mountinfo field.
    static std::string decodeMountField(std::string_view field);
    // The user's home folder as the environment gives it.
    static std::string homeFolder();

private:
    enum class Kind { local, network };
    struct Volume {
        std::string path;
        QString displayPath;
        Kind kind = Kind::local;
        std::string deviceName; // the block device's kernel name, for its label
    };

    bool refreshMounts();
    void selectVolumes();
    void refreshLabels();
    std::string deviceName(const std::string& source) const;
    std::optional<ResourceValues> read(const Volume& volume);
    std::optional<struct statvfs> capacities(const std::string& path);

    LinuxRoots m_roots;
    std::string m_home;
    BoundedStatvfs m_statvfs;

    LinuxKernelFile m_mountinfo;
    int m_mountinfoWatch = -1; // polled for mount changes when it is the kernel's file
    bool m_watchIsKernel = false;
    bool m_haveTable = false;
    std::vector<MountEntry> m_entries;
    std::vector<Volume> m_volumes;
    // What the last resourceValues() read, for the list that follows it.
    struct Taken {
        bool haveTable = false;
        std::string path;
        std::optional<struct statvfs> values;
    };
    std::optional<Taken> m_taken;

    struct LabelFolderState {
        time_t seconds = 0;
        long nanoseconds = 0;
        off_t size = 0;
        bool operator==(const LabelFolderState&) const = default;
    };
    std::optional<LabelFolderState> m_labelsSeen;
    std::map<std::string, QString, std::less<>> m_labels; // device name -> label
};
