/*
 * Checks how a process list holds its rows in place while new samples arrive, and when two
 * snapshots count as the same row. Lists of small made-up processes go into the model through
 * follow or reset, the hold is switched with setHeld, and the resulting rows are flattened to one
 * string, so that order, pid, start time and share are compared in a single look. The identity
 * checks are static and need no model: they compare a base snapshot with copies changed in one
 * respect.
 */
#include "views/dashboard/ProcessRowModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A process by its pid (start time 1 unless given) at a processor share.
ProcessSnapshot process(int32_t pid, double cpu, uint64_t startTime = 1)
{
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.name = QStringLiteral("p") + QString::number(pid);
    snapshot.cpuPercent = cpu;
    snapshot.startTime = startTime;
    return snapshot;
}

// Writes the rows as "pid:share" joined by spaces, with "@start" after the pid when the start time
// is not 1: pid 11 started at 2 with 70 percent gives "11@2:70". The share is cut to an int, so
// rows passed here need a finite one.
std::string shown(const ProcessRowModel& model)
{
    std::string text;
    for (const ProcessSnapshot& row : model.rows()) {
        text += (text.empty() ? "" : " ") + std::to_string(row.pid);
        if (row.startTime != 1)
            text += "@" + std::to_string(row.startTime);
        text += ":" + std::to_string(static_cast<int>(row.cpuPercent));
    }
    return text;
}

// Rows 10, 11, 12 shown busiest first, then held while the store's next list comes.
TEST(ProcessRowModel, HeldRowsKeepTheirPlacesAndTakeTheirValues)
{
    // `next` is the list that comes during the hold, `held` the rows right after it, `released`
    // the rows once the hold ends. A newcomer waits while the new list is no longer than the held
    // one (three for three, 13 is left out) and is appended when it is longer (four for three, 14
    // goes last).
    const struct {
        const char* what;
        std::vector<ProcessSnapshot> next;
        const char* held;
        const char* released;
    } cases[] = {
        {"the order turned round", {process(12, 90), process(11, 50), process(10, 5)}, "10:5 11:50 12:90",
            "12:90 11:50 10:5"},
        {"a process that left keeps its row and its values; the newcomer waits",
            {process(12, 90), process(13, 60), process(10, 5)}, "10:5 11:40 12:90", "12:90 13:60 10:5"},
        {"a reused pid shows its new process in its row",
            {process(11, 70, 2), process(12, 60), process(10, 5)}, "10:5 11@2:70 12:60",
            "11@2:70 12:60 10:5"},
        {"a longer list adds its newcomers at the end",
            {process(14, 99), process(12, 90), process(11, 50), process(10, 5)}, "10:5 11:50 12:90 14:99",
            "14:99 12:90 11:50 10:5"},
        {"a shorter list", {process(12, 1)}, "10:80 11:40 12:1", "12:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessRowModel model;
        // Followed before the hold, so that there is an order to keep: 10, 11, 12.
        model.follow({process(10, 80), process(11, 40), process(12, 20)});
        model.setHeld(true);
        model.follow(c.next);
        EXPECT_EQ(shown(model), c.held);
        // No list is followed after the release: the model has to remember the last one and take
        // its order and length, so the shorter list drops from three rows to one.
        model.setHeld(false);
        EXPECT_EQ(shown(model), c.released);
    }
}

TEST(ProcessRowModel, AnotherTabStartsFromItsOwnOrder)
{
    ProcessRowModel model;
    model.follow({process(10, 80), process(11, 40)});
    model.setHeld(true);
    // Unlike follow, reset replaces the order even during a hold, and the hold itself stays on.
    model.reset({process(11, 40), process(10, 80)});
    EXPECT_EQ(shown(model), "11:40 10:80");
    EXPECT_TRUE(model.isHeld());
}

// What a row names: the process (pid and start time) and how it is told apart (its name, and
// whatever the scan adds to it); not what a scan measures nor the icon, which may come later.
TEST(ProcessRowModel, IdentityIsTheProcessAndItsNameNotItsValues)
{
    const ProcessSnapshot base = process(10, 80);
    // Each case starts from a fresh copy of the base, so a differing answer can come from its one
    // change alone.
    const auto changed = [&base](auto change) {
        ProcessSnapshot copy = base;
        change(copy);
        return copy;
    };
    const struct {
        const char* what;
        ProcessSnapshot other;
        bool sameProcess;
        bool sameIdentity;
    } cases[] = {
        {"another share and footprint", changed([](ProcessSnapshot& p) {
             // NaN is unequal even to itself, so an identity that compared the share would fail
             // here.
             p.cpuPercent = std::nan("");
             p.memoryBytes = 5;
         }),
            true, true},
        {"its icon found", changed([](ProcessSnapshot& p) { p.iconName = QStringLiteral("editor"); }), true,
            true},
        {"another program under the same pid and start",
            changed([](ProcessSnapshot& p) { p.name = QStringLiteral("innocentB"); }), true, false},
        {"another application", changed([](ProcessSnapshot& p) { p.bundleIdentifier = QStringLiteral("b"); }),
            true, false},
        {"a reused pid", changed([](ProcessSnapshot& p) { p.startTime = 2; }), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProcessRowModel::sameProcess(base, c.other), c.sameProcess);
        EXPECT_EQ(ProcessRowModel::sameIdentity(base, c.other), c.sameIdentity);
        // Asked the other way round too, as the answer must not depend on which snapshot is the
        // older.
        EXPECT_EQ(ProcessRowModel::sameIdentity(c.other, base), c.sameIdentity);
    }
}

} // namespace
