/*
 * Tests how LinuxVolumes turns a mount table, disk labels and statvfs answers into a list of
 * volumes with names and capacities. Most tests pair a recorded or scratch tree with
 * FakeFileSystems, whose function stands in for statvfs, counts the calls and can block one path.
 * On top of the plain listing they check that a list reuses the answer of a path read just before
 * it, and that a hanging call costs its own mount and no other. Two tests feed the mountinfo
 * parser directly, and the last one reads a real FUSE mount that hangs.
 */
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "ScratchTree.h"
#include "TestSupport.h"
#include "platform/linux/LinuxVolumes.h"

namespace {

using namespace std::chrono_literals;
using Entry = LinuxVolumes::MountEntry;

// Calls of the fakes answer at once; the deadline only has to outlast a loaded machine.
constexpr auto relaxed = std::chrono::milliseconds(10s);

LinuxRoots fixtureRoots(const char* machine)
{
    const std::string root = testsupport::fixturePath(QString::fromUtf8(machine)).toStdString();
    return LinuxRoots {
        .proc = root + "/proc", .sys = root + "/sys", .dev = root + "/dev", .run = root + "/run"};
}

// The tree starts out without these folders' contents; a test writes the files it needs below
// them.
LinuxRoots scratchRoots(const ScratchTree& tree)
{
    return LinuxRoots {.proc = tree.path() + "/proc",
        .sys = tree.path() + "/sys",
        .dev = tree.path() + "/dev",
        .run = tree.path() + "/run"};
}

// Capacities by path in 4096-byte blocks, counting the calls; a path it does not know
// fails. A path can be held at the door until the test opens it, as a dead server would.
class FakeFileSystems {
public:
    struct Capacity {
        uint64_t blocks = 0;
        uint64_t available = 0;
        unsigned long fragmentSize = 4096;
    };

    // The capacities are set before function() hands out any callable, so this write needs no
    // lock.
    explicit FakeFileSystems(std::map<std::string, Capacity> capacities)
        : m_state(std::make_shared<State>())
    {
        m_state->capacities = std::move(capacities);
    }

    LinuxVolumes::StatvfsFunction function() const
    {
        // The callable holds its own reference to the state. A call that is still blocked in a
        // worker thread when the fake goes out of scope therefore keeps a valid mutex and
        // condition variable.
        return [state = m_state](const char* path, struct statvfs* out) {
            std::unique_lock lock(state->mutex);
            // Counted before the call can block, so that waitForCalls() also sees a call that
            // hangs.
            ++state->calls[path];
            state->changed.notify_all();
            if (state->held == path) {
                // Waiting gives up the mutex, so calls for other paths are answered while this one
                // is stuck. The predicate looks at the flag again after each wake-up, because the
                // same condition variable also announces new calls.
                state->changed.wait(lock, [&] { return !state->holding; });
                ++state->returned;
                state->changed.notify_all();
            }
            const auto it = state->capacities.find(path);
            // An unknown path fails as statvfs does, with -1, and leaves the output untouched.
            if (it == state->capacities.end())
                return -1;
            *out = {};
            // The block counts are in units of f_frsize, so {1000, 400} stands for 4096000 bytes
            // in total and 1638400 available.
            out->f_frsize = it->second.fragmentSize;
            out->f_bsize = 4096;
            out->f_blocks = it->second.blocks;
            out->f_bavail = it->second.available;
            out->f_bfree = it->second.available;
            return 0;
        };
    }

    // Holds one path at a time, compared exactly. It has to be set before the first call for that
    // path, or that call goes straight through.
    void hold(const std::string& path)
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->held = path;
        m_state->holding = true;
    }

    // Lets the held call return and waits until it has.
    bool release()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->holding = false;
        m_state->changed.notify_all();
        // Returns false after ten seconds if no held call has come back, which is also the result
        // when none was ever made. The wait lets go of the mutex that the blocked call needs to
        // wake up.
        return m_state->changed.wait_for(lock, 10s, [this] { return m_state->returned > 0; });
    }

    // Waits until `path` has been asked for `count` times.
    bool waitForCalls(const std::string& path, int count)
    {
        // The count is raised by another thread, so a test that needs a call to have started waits
        // here instead of reading calls() at once.
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, 10s, [&] { return m_state->calls[path] >= count; });
    }

    int calls(const std::string& path) const
    {
        const std::lock_guard lock(m_state->mutex);
        // Asking for a path that was never read adds a zero entry, which changes no result.
        return m_state->calls[path];
    }

private:
    // Everything the test thread and the calling threads share; the mutex guards all of it.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, Capacity> capacities;
        std::map<std::string, int> calls;
        std::string held;
        bool holding = false;
        int returned = 0;
    };
    std::shared_ptr<State> m_state;
};

// A flat copy of a mounted volume that can be compared as a whole. A size of -1 marks a value that
// is missing, which keeps it apart from a full volume with 0 bytes available.
struct Listed {
    QString path;
    std::optional<QString> name;
    int64_t total = 0;
    int64_t available = 0;
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this overload by the argument's namespace and uses it to print readable rows
// when a comparison fails.
void PrintTo(const Listed& l, std::ostream* out)
{
    *out << l.path.toStdString() << " [" << (l.name ? l.name->toStdString() : "-") << "] " << l.total << "/"
         << l.available;
}

std::vector<Listed> listed(const std::vector<Volumes::MountedVolume>& volumes)
{
    std::vector<Listed> result;
    for (const auto& v : volumes) {
        // A volume whose values could not be read stays in the result with -1 for both sizes, so
        // the number and order of the mounts can still be compared.
        Listed l {.path = v.path, .name = std::nullopt, .total = -1, .available = -1};
        if (v.values) {
            l.name = v.values->name;
            l.total = v.values->totalCapacity.value_or(-1);
            l.available = v.values->availableCapacity.value_or(-1);
            EXPECT_FALSE(v.values->availableCapacityForImportantUsage); // no such notion here
        }
        result.push_back(l);
    }
    return result;
}

struct MachineCase {
    const char* machine;
    std::string home;
    std::map<std::string, FakeFileSystems::Capacity> capacities;
    std::vector<Listed> expected;
};

TEST(LinuxVolumesTest, ListsTheVolumesOfEachMachineRootFirst)
{
    // Some paths have capacities but no expected row, such as /boot and /srv/exports. They must be
    // dropped when the mounts are chosen: a mount that is merely unreadable would still be listed,
    // only without values. The sizes are the block counts times 4096, so the vm's {7, 3} becomes
    // 28672 and 12288.
    const MachineCase cases[] = {
        {"laptop-hybrid", "/home/alex",
            {{"/", {1000, 400}}, {"/home/alex/nas", {2000, 100}}, {"/media/alex/My Stick", {300, 200}},
                {"/srv/exports", {1, 1}}, {"/boot", {1, 1}},
                {"/var/snap/firefox/common/host-hunspell", {1, 1}}},
            {{QStringLiteral("/"), QStringLiteral("ubuntu"), 4096000, 1638400},
                {QStringLiteral("/home/alex/nas"), std::nullopt, 8192000, 409600},
                {QStringLiteral("/media/alex/My Stick"), QStringLiteral("My Stick"), 1228800, 819200}}},
        {"desktop", "/home/sam",
            {{"/", {10, 5}}, {"/data", {20, 5}}, {"/mnt/media", {30, 5}}, {"/mnt/archive", {40, 5}},
                {"/run/media/sam/Holiday 2019", {50, 0}}, {"/home", {10, 5}}, {"/srv/films", {30, 5}}},
            {{QStringLiteral("/"), QStringLiteral("fedora"), 40960, 20480},
                {QStringLiteral("/data"), QStringLiteral("data"), 81920, 20480},
                {QStringLiteral("/mnt/media"), QStringLiteral("Media"), 122880, 20480},
                {QStringLiteral("/mnt/archive"), std::nullopt, 163840, 20480},
                {QStringLiteral("/run/media/sam/Holiday 2019"), QStringLiteral("Holiday 2019"), 204800, 0}}},
        {"vm", "/root", {{"/", {7, 3}}}, {{QStringLiteral("/"), std::nullopt, 28672, 12288}}},
    };
    for (const auto& c : cases) {
        FakeFileSystems systems(c.capacities);
        LinuxVolumes volumes(fixtureRoots(c.machine), c.home, systems.function(), relaxed);
        const auto mounted = volumes.mountedVolumes();
        ASSERT_TRUE(mounted) << c.machine;
        EXPECT_EQ(listed(*mounted), c.expected) << c.machine;

        // The root asked for by its path must agree with the first row of the list in name and
        // total.
        const auto root = volumes.resourceValues(QStringLiteral("/"));
        ASSERT_TRUE(root) << c.machine;
        EXPECT_EQ(root->name, c.expected.front().name) << c.machine;
        EXPECT_EQ(root->totalCapacity, c.expected.front().total) << c.machine;
    }
}

TEST(LinuxVolumesTest, AnyOtherPathIsReadOnTheVolumeItLiesOn)
{
    FakeFileSystems systems({{"/home/alex/Documents", {8, 2}}});
    LinuxVolumes volumes(fixtureRoots("laptop-hybrid"), "/home/alex", systems.function(), relaxed);
    // The folder is no mount point of its own, so it gets sizes, 8 blocks giving 32768 bytes, but
    // no volume name. The fake does not know /nowhere, and the failed call leaves no values at
    // all.
    const auto values = volumes.resourceValues(QStringLiteral("/home/alex/Documents"));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->totalCapacity, 32768);
    EXPECT_FALSE(values->name);
    EXPECT_FALSE(volumes.resourceValues(QStringLiteral("/nowhere")));
}

TEST(LinuxVolumesTest, UnreadableCapacitiesAreLeftToTheCaller)
{
    // The total of this root overflows when multiplied by 4096, while its one available block does
    // not. One value is dropped and the other kept, so a bad total must not discard the whole
    // reading.
    FakeFileSystems systems({{"/", {~0ULL, 1, 4096}}});
    LinuxVolumes volumes(fixtureRoots("laptop-hybrid"), "/home/alex", systems.function(), relaxed);
    const auto mounted = volumes.mountedVolumes().value();
    // Mounts that cannot be read keep their place in the list.
    ASSERT_EQ(mounted.size(), 3u);
    ASSERT_TRUE(mounted[0].values);
    EXPECT_FALSE(mounted[0].values->totalCapacity); // beyond what a byte count holds
    EXPECT_EQ(mounted[0].values->availableCapacity, 4096);
    EXPECT_FALSE(mounted[1].values); // statvfs failed
    EXPECT_FALSE(mounted[2].values);
}

// A reading asks for "/" and then for the list: the file system is asked once for "/", and the
// next reading asks afresh.
TEST(LinuxVolumesTest, TheListAfterAPathTakesWhatThatCallRead)
{
    FakeFileSystems systems({{"/", {10, 5}}, {"/home/alex/nas", {20, 5}}});
    LinuxVolumes volumes(fixtureRoots("laptop-hybrid"), "/home/alex", systems.function());
    // In each round the path read accounts for the one call for "/", and the list takes that
    // answer over, so the counter equals the round. The stick has no capacity here: its call
    // fails, yet it still makes up the third row.
    for (int reading = 1; reading <= 2; ++reading) {
        const auto root = volumes.resourceValues(QStringLiteral("/"));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->totalCapacity, 40960);
        const auto mounted = volumes.mountedVolumes().value();
        ASSERT_EQ(mounted.size(), 3u);
        ASSERT_TRUE(mounted[0].values);
        EXPECT_EQ(mounted[0].values->totalCapacity, 40960);
        EXPECT_EQ(mounted[1].values->totalCapacity, 81920);
        EXPECT_EQ(systems.calls("/"), reading);
        EXPECT_EQ(systems.calls("/home/alex/nas"), reading);
    }
    // A list on its own reads every volume.
    volumes.mountedVolumes();
    EXPECT_EQ(systems.calls("/"), 3);
}

TEST(LinuxVolumesTest, WithoutAMountTableThereIsNoListButTheRootCanStillBeRead)
{
    FakeFileSystems systems({{"/", {10, 5}}});
    LinuxVolumes volumes(
        LinuxRoots {.proc = "/nonexistent", .dev = "/nonexistent"}, "/home/alex", systems.function());
    // No table gives no list at all, unlike a table without usable lines, which gives an empty
    // list.
    EXPECT_FALSE(volumes.mountedVolumes());
    const auto root = volumes.resourceValues(QStringLiteral("/"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->totalCapacity, 40960);
}

struct HungCase {
    // Becomes the last part of the test's name, so it may hold only characters that GoogleTest
    // allows there.
    const char* name;
    std::string path; // the mount whose call hangs
    std::size_t index; // its place in the list
};

class LinuxVolumesHungTest : public testing::TestWithParam<HungCase> { };

// Whatever the file system (the local root, a network share, a USB stick on its way out), a call
// that hangs is given up and the mount skipped until the call returns; the others read on.
TEST_P(LinuxVolumesHungTest, AHungMountIsGivenUpAndSkippedUntilItsCallReturns)
{
    const HungCase& c = GetParam();
    FakeFileSystems systems({{"/", {10, 5}}, {"/home/alex/nas", {20, 5}}, {"/media/alex/My Stick", {30, 5}}});
    // The path is held before the first reading, so the very first call for it hangs.
    systems.hold(c.path);
    LinuxVolumes volumes(fixtureRoots("laptop-hybrid"), "/home/alex", systems.function(), 250ms);

    auto mounted = volumes.mountedVolumes().value();
    ASSERT_EQ(mounted.size(), 3u);
    // The hung mount keeps its row but has no values, and the other two must be read in the same
    // pass.
    for (std::size_t i = 0; i < mounted.size(); ++i)
        EXPECT_EQ(mounted[i].values.has_value(), i != c.index) << i;

    // The call runs on another thread, so its start is awaited before the counter is checked for
    // exactly 1.
    ASSERT_TRUE(systems.waitForCalls(c.path, 1));
    mounted = volumes.mountedVolumes().value();
    EXPECT_FALSE(mounted[c.index].values);
    EXPECT_EQ(systems.calls(c.path), 1); // not asked again while the first call hangs
    for (std::size_t i = 0; i < mounted.size(); ++i)
        EXPECT_EQ(mounted[i].values.has_value(), i != c.index) << i;

    ASSERT_TRUE(systems.release());
    // The worker hands the late answer over just after the call returns; until then the
    // mount stays skipped.
    for (int i = 0; i < 1000 && !mounted[c.index].values; ++i) {
        std::this_thread::sleep_for(5ms);
        mounted = volumes.mountedVolumes().value();
    }
    ASSERT_TRUE(mounted[c.index].values);
    // The values come from a new call and not from the late answer alone: the hung call was the
    // first, so at least a second one must have been made.
    EXPECT_GE(systems.calls(c.path), 2);
    EXPECT_EQ(mounted[0].values->totalCapacity, 40960);
    EXPECT_EQ(mounted[1].values->totalCapacity, 81920);
    EXPECT_EQ(mounted[2].values->totalCapacity, 122880);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LinuxVolumesHungTest,
    testing::Values(HungCase {"LocalRoot", "/", 0}, HungCase {"NetworkShare", "/home/alex/nas", 1},
        HungCase {"LocalStick", "/media/alex/My Stick", 2}),
    [](const testing::TestParamInfo<HungCase>& p) { return std::string(p.param.name); });

TEST(LinuxVolumesTest, FollowsMountsAndLabelsThatComeAndGo)
{
    ScratchTree tree;
    // The fields are id, parent id, device numbers, root, mount point and options, then after the
    // dash the file system type, source and super options.
    const std::string root = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n";
    const std::string stick = "2 1 8:17 / /media/u/stick rw - vfat /dev/sdb1 rw\n";
    // A later mount at the same place hides the earlier one.
    const std::string over = "3 1 8:33 / /media/u/stick rw - exfat /dev/sdc1 rw\n";
    ASSERT_TRUE(tree.write(QStringLiteral("proc/self/mountinfo"), root + stick));
    // The file only makes the label folder exist, so the stick has no name because no label points
    // to its device, not because the folder is missing.
    ASSERT_TRUE(tree.write(QStringLiteral("dev/disk/by-label/.keep"), ""));
    FakeFileSystems systems({{"/", {10, 5}}, {"/media/u/stick", {4, 1}}});
    LinuxVolumes volumes(scratchRoots(tree), "/home/u", systems.function());

    auto mounted = volumes.mountedVolumes().value();
    ASSERT_EQ(mounted.size(), 2u);
    EXPECT_FALSE(mounted[1].values->name);

    // A label is a link whose name is the label and whose target is the device. Seen from
    // dev/disk/by-label, ../../sdc1 is dev/sdc1, the source of the later mount.
    ASSERT_TRUE(QFile::link(
        QStringLiteral("../../sdc1"), QString::fromStdString(tree.path() + "/dev/disk/by-label/CAMERA")));
    ASSERT_TRUE(tree.write(QStringLiteral("proc/self/mountinfo"), root + stick + over));
    mounted = volumes.mountedVolumes().value();
    // The two mounts at one place make one row, and its name CAMERA belongs to /dev/sdc1, which
    // shows that the later line won.
    ASSERT_EQ(mounted.size(), 2u);
    EXPECT_EQ(mounted[1].values->name, QStringLiteral("CAMERA"));

    ASSERT_TRUE(tree.write(QStringLiteral("proc/self/mountinfo"), root));
    EXPECT_EQ(volumes.mountedVolumes().value().size(), 1u);

    // A table that can be read but holds no valid line gives an empty list, and bytes that are not
    // UTF-8 do no harm.
    ASSERT_TRUE(tree.write(QStringLiteral("proc/self/mountinfo"), "garbage\n\xff\xfe\n"));
    EXPECT_EQ(volumes.mountedVolumes().value().size(), 0u);
}

TEST(LinuxVolumesTest, DecodesTheEscapesOfMountFields)
{
    // A backslash and three octal digits stand for one byte, up to \377; \400 would be 256 and
    // stays as it is, like sequences that are too short or not octal. Decoded text is not decoded
    // again: \134040 yields a backslash followed by 040. Bytes above 127 come out singly, so
    // \303\251 gives the two UTF-8 bytes of é.
    const std::pair<const char*, std::string> cases[] = {
        {"/media/u/My\\040Stick", "/media/u/My Stick"},
        {"a\\011b\\012c\\134d", "a\tb\nc\\d"},
        {"\\134040", "\\040"},
        {"trailing\\", "trailing\\"},
        {"short\\04", "short\\04"},
        {"not octal\\089", "not octal\\089"},
        {"too big\\400", "too big\\400"},
        {"\\303\\251t\\303\\251", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& [field, decoded] : cases)
        EXPECT_EQ(LinuxVolumes::decodeMountField(field), decoded) << field;
}

TEST(LinuxVolumesTest, SkipsMountinfoLinesThatLackAField)
{
    // Between the options and the dash there may be no optional field or several, as the second
    // line shows. A line is dropped when the dash or the source is missing, when the device is not
    // exactly two numbers around one colon, or when the mount point is not absolute. Each bad line
    // is skipped alone, so /h after them is still found.
    const std::string text = "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                             "2 1 8:3 / /a rw shared:1 master:2 - ext4 /dev/sda3 rw\n"
                             "3 1 8:4 / /b rw - ext4\n" // no source
                             "4 1 8:5 / /c rw ext4 /dev/sda5 rw x\n" // no separator
                             "5 1 x:5 / /d rw - ext4 /dev/sda5 rw\n"
                             "6 1 :5 / /e rw - ext4 /dev/sda5 rw\n"
                             "7 1 8: / /f rw - ext4 /dev/sda5 rw\n"
                             "8 1 8:5:1 / /g rw - ext4 /dev/sda5 rw\n"
                             "9 1 8:5 / relative rw - ext4 /dev/sda5 rw\n"
                             "10 1 8:6 / /h rw - ext4 /dev/sda6\n" // no super options: still complete
                             "\n"
                             "11 1 8:7 / /i\n";
    std::vector<Entry> entries;
    LinuxVolumes::parseMountinfo(text, entries);
    std::vector<std::string> places;
    for (const auto& e : entries)
        places.push_back(e.mountPoint);
    EXPECT_EQ(places, (std::vector<std::string> {"/", "/a", "/h"}));
    EXPECT_EQ(entries[1].major, 8u);
    EXPECT_EQ(entries[1].minor, 3u);
    EXPECT_EQ(entries[1].source, "/dev/sda3");
    EXPECT_EQ(entries[1].fsType, "ext4");
}

// A hanging FUSE file system mounted for the length of a test, and gone after it even when the
// test fails: the daemon is killed, which fails its pending calls, and the mount is detached.
class HangingFuseMount {
public:
    HangingFuseMount()
        : m_point(m_dir.filePath(QStringLiteral("hung")))
    {
        QDir().mkpath(m_point);
        // With -f the program stays in the foreground, so the process that the destructor kills is
        // the one serving the mount.
        m_daemon.start(QStringLiteral(MIREVAL_HANGING_FUSE), {QStringLiteral("-f"), m_point});
        // Waits up to about five seconds for the mount to appear and stops early when the program
        // has exited, for example because mounting is not permitted. The constructor reports no
        // failure; callers check isMounted().
        for (int i = 0; i < 100 && !isMounted() && m_daemon.state() != QProcess::NotRunning; ++i)
            QThread::msleep(50);
    }
    ~HangingFuseMount()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
        // The lazy unmount takes the mount point out of the tree even if something still uses it.
        // It has to run before m_dir is destroyed, which removes the folder and everything below
        // it.
        QProcess::execute(
            QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), m_point});
    }
    HangingFuseMount(const HangingFuseMount&) = delete;
    HangingFuseMount& operator=(const HangingFuseMount&) = delete;

    const QString& point() const { return m_point; }
    QString errors() { return QString::fromLocal8Bit(m_daemon.readAllStandardError()); }

    bool isMounted() const
    {
        // Looks the mount up in the table instead of touching the mount point, because a file call
        // on it could hang. The spaces on both sides make the whole field match, not just the
        // beginning of a longer path.
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        return table.open(QIODevice::ReadOnly)
            && table.readAll().contains(" " + QFile::encodeName(m_point) + " ");
    }

private:
    // Declared first because m_point is built from it, and thus destroyed last, after the process
    // object.
    QTemporaryDir m_dir;
    QString m_point;
    QProcess m_daemon;
};

TEST(LinuxVolumesFuseTest, AHungFuseFileSystemHoldsUpNoReading)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "no /dev/fuse on this machine";
    HangingFuseMount mount;
    if (!mount.isMounted())
        GTEST_SKIP() << "FUSE file systems cannot be mounted here: " << mount.errors().toStdString();

    // No fake is passed, so the readings have to deal with the machine's real file systems and the
    // mount that really hangs.
    LinuxVolumes volumes(LinuxRoots {}, "/nonexistent-home", {}, 250ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(volumes.resourceValues(mount.point()));
    EXPECT_FALSE(volumes.resourceValues(mount.point())); // still hanging: not asked again
    EXPECT_TRUE(volumes.resourceValues(QStringLiteral("/")));
    EXPECT_TRUE(volumes.mountedVolumes());
    // One call that waited for the file system would never end. With a deadline of 250 ms the four
    // readings fit well within five seconds, which leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
