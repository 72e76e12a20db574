/*
 * Drives the metrics store with its real collectors over scripted platform sources, and with a
 * manual queue, timers, clock and delayed calls, so no test waits for real time. Rig holds the
 * fakes, builds the store and logs which optional families each applied sample carried. A sample
 * passes through three stages: a request queues a job, the job reads the sources, and its batch is
 * handed back and published; tests stop between the stages to check what happens there. The tests
 * cover the timer's interval and rebuilds, what is polled on which tick, histories, grades,
 * alerts, ending processes and the store's release.
 */
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeKeyValueStore.h"
#include "FakeMachine.h"
#include "FakeProcessTable.h"
#include "engine/MetricsStore.h"
#include "models/AppSettings.h"

namespace {

using ms = std::chrono::milliseconds;
using Kind = MenuBarModuleKind;

// 16 GiB, which is 1,048,576 pages of 16,384 bytes; the memory tests express used shares as page
// counts of this total.
constexpr uint64_t memorySize = 16ULL << 30;
constexpr int32_t workerPid = 4000;

// The optional families one applied sample carried.
namespace poll {
// Each family has a bit of its own, so the families of a sample combine into one number. The plain
// enum inside a namespace lets them mix with int without casts.
enum : int { gpu = 1, network = 2, disk = 4, battery = 8, processes = 16 };
} // namespace poll
using Families = int;
constexpr Families everyFamily = poll::gpu | poll::network | poll::disk | poll::battery | poll::processes;

// Lets a failed comparison read "network+disk" where the bare number would be 6.
std::string familiesText(Families families)
{
    std::string text;
    for (const auto& [bit, name] : {std::pair {poll::gpu, "gpu"}, {poll::network, "network"},
             {poll::disk, "disk"}, {poll::battery, "battery"}, {poll::processes, "processes"}}) {
        if (families & bit)
            text += std::string(text.empty() ? "" : "+") + name;
    }
    return text.empty() ? "none" : text;
}

// The charge is fixed at 60 of 100; a caller can chain another set() to replace it.
PropertyDictionary powerSource(bool pluggedIn)
{
    return PropertyDictionary()
        .set(QStringLiteral("Type"), "InternalBattery")
        .set(QStringLiteral("Current Capacity"), PropertyNumber::fromInt(60))
        .set(QStringLiteral("Max Capacity"), PropertyNumber::fromInt(100))
        .set(QStringLiteral("Power Source State"), pluggedIn ? "AC Power" : "Battery Power");
}

// Without a value the device is still listed but reports no utilisation, which differs from a
// machine that has no such device.
PropertyDictionary accelerator(std::optional<int64_t> utilization)
{
    PropertyDictionary statistics;
    if (utilization)
        statistics.set(QStringLiteral("Device Utilization %"), PropertyNumber::fromInt(*utilization));
    return PropertyDictionary().set(QStringLiteral("PerformanceStatistics"), statistics);
}

// Every platform source the eight real collectors read, scripted; the manual queue, timers and
// delayed calls; the settings over an empty store (all defaults). The store is made on demand so a
// test can set the settings it reads at creation first.
class Rig : public FakeMachine {
public:
    // The starting machine is calm: one fan at 2000 in a range of 1000 to 5000, which is 25
    // percent, a 50 degree sensor, normal memory pressure and one ordinary process. Tests change
    // only what they are about.
    Rig()
    {
        smc.addUi8("FNum", 1)
            .addFlt("F0Ac", 2000)
            .addFlt("F0Mn", 1000)
            .addFlt("F0Mx", 5000)
            .addFlt("Tp01", 50)
            .addKeyCount();
        registry.userClients["AppleSMC"] = smc.opener();
        sysctl.setUInt64("hw.memsize", memorySize);
        sysctl.setInt32("kern.memorystatus_vm_pressure_level", 1);
        // One processor with all counters at zero; setLoad() adds to this element, so the list
        // must not be empty.
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        volumes.values[QStringLiteral("/")] = Volumes::ResourceValues {
            QStringLiteral("root"), int64_t {500'000'000'000}, int64_t {200'000'000'000}, std::nullopt};
        processes.pids = std::vector<int32_t> {workerPid};
        processes.processes[workerPid] = FakeProcessTable::running(1000, 64 << 20, "/usr/bin/worker", 77);
        settings = std::make_unique<AppSettings>(defaults);
    }

    // Settings the store reads at creation must be set before this call. Calling it again replaces
    // the store, and references to the previous one dangle.
    MetricsStore& makeStore()
    {
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
        // Runs last in a batch, after every family signal, so at this point the collected bits are
        // complete and can be logged.
        store->setOnMetricsUpdated([this] {
            ++applied;
            polledLog.push_back(polled);
        });
        notePolled(poll::gpu, &MetricsStore::gpuChanged);
        notePolled(poll::network, &MetricsStore::networkChanged);
        notePolled(poll::disk, &MetricsStore::diskChanged);
        notePolled(poll::battery, &MetricsStore::batteryChanged);
        notePolled(poll::processes, &MetricsStore::topCPUProcessesChanged);
        // The processor record is in every sample and is published first, so its signal marks the
        // start of a batch and clears the bits of the one before.
        QObject::connect(store.get(), &MetricsStore::cpuChanged, [this] { polled = 0; });
        return *store;
    }

    // Runs the collector jobs and hands their batches back, until nothing is left.
    void drain() { queue.runAll(); }
    // The timer fires once and its sample is applied.
    void tick()
    {
        // One second passes for each firing, whatever the timer's interval is. Tests in which
        // durations matter advance the clock further themselves before calling this.
        clock.advance(1);
        timers.fire();
        drain();
    }
    // Delivers the settings' queued announcements.
    static void processEvents() { QCoreApplication::sendPostedEvents(); }

    // The next processor reading shows `total` percent load, `system` of it in system mode.
    void setLoad(double total, double system = 0)
    {
        // The counters only grow, and a load is the share of their increase between two readings.
        // Each call adds about 1000 counts: a total of 60 with 20 in system mode adds 400 user,
        // 200 system and 400 idle. Rounding keeps tenths of a percent, so 77.9 becomes 779 and is
        // not cut to 778. Calling this twice before a sample averages the two loads.
        auto& core = mach.ticks->front();
        core.user += static_cast<uint64_t>(std::llround((total - system) * 10));
        core.system += static_cast<uint64_t>(std::llround(system * 10));
        core.idle += static_cast<uint64_t>(std::llround((100 - total) * 10));
    }

    // Nothing stands for a machine without battery information. The store learns of the change
    // only with the next sample that polls the battery.
    void setPluggedIn(std::optional<bool> pluggedIn)
    {
        if (pluggedIn)
            power.sources = std::vector<std::optional<PropertyDictionary>> {powerSource(*pluggedIn)};
        else
            power.sources.reset();
    }

    // Empty when no timer is running, for example while paused or asleep.
    std::optional<ms> liveInterval() const { return timers.liveInterval(); }
    // Counts every timer made so far, replaced ones included, so a rebuild shows even when the
    // interval stays the same.
    std::size_t timersBuilt() const { return timers.created().size(); }

    // The order of these three matters: members are destroyed in reverse, so the store goes before
    // the settings it refers to, and the settings before the key-value store beneath them.
    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;

    int applied = 0;
    // Bits of the batch being published; makeStore() connects the signals that clear and set them.
    Families polled = 0;
    // One entry per applied sample, so index 0 is tick 1.
    std::vector<Families> polledLog;

private:
    template<typename Signal> void notePolled(Families family, Signal signal)
    {
        QObject::connect(store.get(), signal, [this, family] { polled |= family; });
    }
};

using namespace poll;

// The store's announcements in the order they came, by name.
std::vector<std::string> recordSignals(MetricsStore& store, std::vector<std::string>& log)
{
    // Makes one slot per signal, all appending to the caller's vector. That vector must therefore
    // live as long as the store can still announce something.
    const auto note = [&log](const char* name) { return [&log, name] { log.emplace_back(name); }; };
    QObject::connect(&store, &MetricsStore::cpuChanged, note("cpu"));
    QObject::connect(&store, &MetricsStore::memoryChanged, note("memory"));
    QObject::connect(&store, &MetricsStore::thermalChanged, note("thermal"));
    QObject::connect(&store, &MetricsStore::gpuChanged, note("gpu"));
    QObject::connect(&store, &MetricsStore::networkChanged, note("network"));
    QObject::connect(&store, &MetricsStore::diskChanged, note("disk"));
    QObject::connect(&store, &MetricsStore::batteryChanged, note("battery"));
    QObject::connect(&store, &MetricsStore::topCPUProcessesChanged, note("topCPUProcesses"));
    QObject::connect(&store, &MetricsStore::topMemoryProcessesChanged, note("topMemoryProcesses"));
    QObject::connect(&store, &MetricsStore::cpuHistoryChanged, note("cpuHistory"));
    QObject::connect(&store, &MetricsStore::cpuSystemHistoryChanged, note("cpuSystemHistory"));
    QObject::connect(&store, &MetricsStore::memoryHistoryChanged, note("memoryHistory"));
    QObject::connect(&store, &MetricsStore::thermalHistoryChanged, note("thermalHistory"));
    QObject::connect(&store, &MetricsStore::fanHistoryChanged, note("fanHistory"));
    QObject::connect(&store, &MetricsStore::gpuHistoryChanged, note("gpuHistory"));
    QObject::connect(&store, &MetricsStore::netDownHistoryChanged, note("netDownHistory"));
    QObject::connect(&store, &MetricsStore::netUpHistoryChanged, note("netUpHistory"));
    QObject::connect(&store, &MetricsStore::isPausedChanged, note("isPaused"));
    QObject::connect(&store, &MetricsStore::isDashboardVisibleChanged, note("isDashboardVisible"));
    QObject::connect(&store, &MetricsStore::isHUDVisibleChanged, note("isHUDVisible"));
    QObject::connect(&store, &MetricsStore::effectiveIntervalSecondsChanged, note("effectiveInterval"));
    return log;
}

// ---------------------------------------------------------------------------------------------
// The effective interval

struct IntervalCase {
    const char* name;
    RefreshIntervalPreset preset;
    bool panel; // dashboard (or, with hud, the HUD) open
    bool hud;
    // A value is the plugged state of a battery that is present.
    std::optional<bool> pluggedIn; // nothing: no battery
    bool lowPower;
    bool throttle;
    double expected;
};

TEST(MetricsStoreTest, EffectiveIntervalFollowsPresetPanelsPowerSourceAndThrottle)
{
    using enum RefreshIntervalPreset;
    // The throttled rows fit twice the preset's interval with a floor of 3 s: 0.5 and 1 give 3, 2
    // gives 4 and 5 gives 10. An open panel lifts the throttle and holds the interval to at most 2
    // s, so power saver drops from 5 to 2. Low power mode throttles like running on battery, with
    // or without one, and the throttle switch turns both off.
    const IntervalCase cases[] {
        {"fast, nothing open", fast, false, false, true, false, true, 0.5},
        {"fast, dashboard", fast, true, false, false, false, true, 0.5},
        {"fast, on battery", fast, false, false, false, false, true, 3},
        {"fast, HUD on battery", fast, true, true, false, false, true, 0.5},
        {"standard, nothing open", standard, false, false, true, false, true, 1},
        {"standard, dashboard", standard, true, false, true, false, true, 1},
        {"standard, on battery", standard, false, false, false, false, true, 3},
        {"balanced, nothing open", balanced, false, false, true, false, true, 2},
        {"balanced, dashboard", balanced, true, false, false, false, true, 2},
        {"balanced, on battery", balanced, false, false, false, false, true, 4},
        {"power saver, nothing open", powerSaver, false, false, true, false, true, 5},
        {"power saver, dashboard", powerSaver, true, false, true, false, true, 2},
        {"power saver, HUD", powerSaver, true, true, false, false, true, 2},
        {"power saver, on battery", powerSaver, false, false, false, false, true, 10},
        {"power saver, on battery, no throttling", powerSaver, false, false, false, false, false, 5},
        {"low power on mains, throttling", balanced, false, false, true, true, true, 4},
        {"low power on mains, no throttling", balanced, false, false, true, true, false, 2},
        {"low power without a battery", standard, false, false, std::nullopt, true, true, 3},
        {"no battery", standard, false, false, std::nullopt, false, true, 1},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that no timer, setting or battery reading carries over.
        Rig rig;
        rig.settings->setRefreshInterval(c.preset);
        rig.settings->setAutoThrottleOnBattery(c.throttle);
        rig.setPluggedIn(c.pluggedIn);
        rig.host.lowPowerMode = c.lowPower;
        MetricsStore& store = rig.makeStore();
        // The launch sample has to be applied first, because the plugged state is known only from
        // a battery reading.
        store.start();
        rig.drain();
        if (c.panel && c.hud)
            store.setHUDVisible(true);
        else if (c.panel)
            store.setDashboardVisible(true);
        rig.drain();
        store.setPaused(false); // rebuilds with everything above in place

        EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), c.expected);
        // The running timer must agree with the published figure; 0.5 s becomes 500 ms.
        EXPECT_EQ(rig.liveInterval(), ms(static_cast<int64_t>(c.expected * 1000)));
    }
}

// The adapter is out from the beginning, but without a reading the store must not throttle: the
// default preset gives 2 s where the throttled interval would be 4 s.
TEST(MetricsStoreTest, BeforeTheFirstBatteryReadingTheMachineIsNotOnBattery)
{
    Rig rig;
    rig.setPluggedIn(false);
    MetricsStore& store = rig.makeStore();

    store.setPaused(false); // nothing sampled yet

    EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), 2);
    EXPECT_EQ(rig.liveInterval(), ms(2000));
}

// ---------------------------------------------------------------------------------------------
// The demand rule

struct DemandCase {
    const char* name;
    std::function<void(AppSettings&)> configure;
    bool dashboard;
    bool hud;
    // The expected families of a regular, unforced sample.
    Families ordinary; // on ticks that are not a multiple of 5
    Families fifth; // on ticks 5 and 10
};

TEST(MetricsStoreTest, EachTickPollsWhatTheLayoutPanelsAndCadenceNeed)
{
    const auto none = [](AppSettings&) {};
    // Captures by value, since the returned function runs long after the arguments of this call
    // are gone.
    const auto layout = [](MenuBarLayoutMode mode, std::vector<Kind> single, std::vector<Kind> modular) {
        return [=](AppSettings& s) {
            s.setLayoutMode(mode);
            s.setSingleIconItems(single);
            s.setEnabledModularItems(modular);
        };
    };
    // Also turns off the network figures of the two-row layout, which would ask for the network
    // without any card.
    const auto cardsOff = [](AppSettings& s) {
        s.setShowGPUCard(false);
        s.setShowNetworkCard(false);
        s.setShowDiskCard(false);
        s.setShowBatteryCard(false);
        s.setCompactShowNetwork(false);
    };
    // Changes a copy of the current rules and stores it whole, so the other rules keep their
    // values.
    const auto diskAlert = [](bool on) {
        return [on](AppSettings& s) {
            AlertRuleConfig rules = s.alertRules();
            rules.diskAlertEnabled = on;
            s.setAlertRules(rules);
        };
    };
    using enum MenuBarLayoutMode;
    // An ordinary tick polls what the active layout shows plus what an open panel shows. Every
    // fifth tick adds the battery, and the disk too as long as its alert is on. The GPU and the
    // processes get no such extra turn: with nothing showing them they stay unpolled on tick 5 as
    // well. Only the dashboard asks for processes, and it does so even with every card off.
    const DemandCase cases[] {
        {"defaults: two rows with the network switch", none, false, false, network, network | disk | battery},
        {"two rows without the network switch", [](AppSettings& s) { s.setCompactShowNetwork(false); }, false,
            false, 0, disk | battery},
        {"disk alert off", diskAlert(false), false, false, network, network | battery},
        {"single icon with the battery", layout(singleIcon, {Kind::cpu, Kind::battery}, {Kind::cpu}), false,
            false, battery, battery | disk},
        {"single icon ignores the per-module list",
            layout(singleIcon, {Kind::cpu}, {Kind::gpu, Kind::network}), false, false, 0, disk | battery},
        {"per-module with the GPU", layout(modular, {Kind::cpu}, {Kind::cpu, Kind::gpu, Kind::network}),
            false, false, gpu | network, gpu | network | disk | battery},
        {"per-module ignores the single-icon list", layout(modular, {Kind::battery, Kind::gpu}, {Kind::cpu}),
            false, false, 0, disk | battery},
        {"two rows ignore both module lists",
            [](AppSettings& s) {
                s.setCompactShowNetwork(false);
                s.setSingleIconItems({Kind::gpu});
                s.setEnabledModularItems({Kind::battery});
            },
            false, false, 0, disk | battery},
        {"dashboard with every card", none, true, false, everyFamily, everyFamily},
        {"dashboard without the disk card", [](AppSettings& s) { s.setShowDiskCard(false); }, true, false,
            gpu | network | battery | processes, everyFamily},
        {"dashboard with every card off", cardsOff, true, false, processes, disk | battery | processes},
        {"HUD alone scans no processes", none, false, true, gpu | network | disk | battery,
            gpu | network | disk | battery},
        {"HUD with every card off", cardsOff, false, true, 0, disk | battery},
    };
    for (const DemandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        MetricsStore& store = rig.makeStore();
        // Set once the store runs: each change reaches the ticks its timer starts.
        c.configure(*rig.settings);
        store.setPaused(false); // builds the timer, takes no sample
        // A panel that opens takes the first, forced, sample.
        if (c.dashboard)
            store.setDashboardVisible(true);
        if (c.hud)
            store.setHUDVisible(true);
        rig.drain();
        // Counts applied samples and not firings, because a panel case has already used tick 1 for
        // its forced sample.
        while (rig.applied < 10)
            rig.tick();

        ASSERT_EQ(rig.polledLog.size(), 10u);
        // Leaves out the forced sample of a panel case: it polls every family and would not match
        // the ordinary column.
        for (std::size_t i = c.dashboard || c.hud ? 1 : 0; i < 10; ++i) {
            // Index 4 is tick 5 and index 9 is tick 10.
            const int tick = static_cast<int>(i) + 1;
            const Families expected = tick % 5 == 0 ? c.fifth : c.ordinary;
            EXPECT_EQ(familiesText(rig.polledLog[i]), familiesText(expected)) << "tick " << tick;
        }
    }
}

TEST(MetricsStoreTest, ForcedSamplesPollEveryFamilyAndCountAsTicks)
{
    Rig rig;
    rig.settings->setCompactShowNetwork(false);
    MetricsStore& store = rig.makeStore();

    // With the network switch off an ordinary tick polls no optional family, so the forced sample
    // and the fifth tick stand out clearly in the log.
    store.start();
    rig.drain();
    for (int i = 0; i < 4; ++i)
        rig.tick();

    // The launch sample is tick 1, so the fourth firing is tick 5.
    EXPECT_EQ(rig.polledLog, (std::vector<Families> {everyFamily, 0, 0, 0, disk | battery}));
    // Four samples without a process scan have followed, and the list of the launch sample is
    // still there.
    EXPECT_EQ(store.topCPUProcesses().size(), 1u);
}

TEST(MetricsStoreTest, DemandIsDecidedWhenTheSampleStarts)
{
    Rig rig;
    rig.settings->setCompactShowNetwork(false);
    MetricsStore& store = rig.makeStore();
    store.setPaused(false);
    // The argument false asks for an ordinary sample, which follows the demand rule.
    store.sampleOnce(false);

    // Switched on after the job was queued: this sample does not see it.
    rig.settings->setCompactShowNetwork(true);
    rig.drain();
    rig.tick();

    // The first sample keeps the demand it was requested with; the switch takes effect from the
    // next tick.
    EXPECT_EQ(rig.polledLog, (std::vector<Families> {0, network}));
}

// ---------------------------------------------------------------------------------------------
// Rescheduling

struct Step {
    // The three figures are totals since the store was made, not changes caused by the step. A
    // step added in the middle of a sequence shifts the counts in all the steps after it.
    const char* what;
    std::function<void(Rig&, MetricsStore&)> act;
    std::size_t timersBuilt; // in all, so far
    std::optional<ms> live; // the interval of the running timer; nothing: none runs
    int samples; // applied, in all
};

struct Sequence {
    const char* name;
    // Runs before the store exists, for settings that should be in place at its creation.
    std::function<void(Rig&)> setUp;
    std::vector<Step> steps;
};

TEST(MetricsStoreTest, TimerIsRebuiltOnEachEventThatCanChangeItAndOnlyThen)
{
    const auto noSetUp = [](Rig&) {};
    // Drains as well, so the launch sample is already counted when the step is checked.
    const auto start = [](Rig& rig, MetricsStore& store) {
        store.start();
        rig.drain();
    };
    // Does not drain, because neither pausing nor resuming requests a sample.
    const auto pause
        = [](bool paused) { return [paused](Rig&, MetricsStore& store) { store.setPaused(paused); }; };
    const auto dashboard = [](bool visible) {
        return [visible](Rig& rig, MetricsStore& store) {
            store.setDashboardVisible(visible);
            rig.drain();
        };
    };
    const auto hud = [](bool visible) {
        return [visible](Rig& rig, MetricsStore& store) {
            store.setHUDVisible(visible);
            rig.drain();
        };
    };
    // Sleep is a state of its own beside pausing: waking ends the sleep but leaves a pause in
    // force.
    const auto sleep = [](Rig&, MetricsStore& store) { store.pauseForSleep(); };
    const auto wake = [](Rig& rig, MetricsStore& store) {
        store.resumeAfterWake();
        rig.drain();
    };
    // The settings announce changes through the event queue, so without delivering the events the
    // store would not hear of the new value.
    const auto preset = [](RefreshIntervalPreset value) {
        return [value](Rig& rig, MetricsStore&) {
            rig.settings->setRefreshInterval(value);
            Rig::processEvents();
        };
    };
    const auto fire = [](Rig& rig, MetricsStore&) { rig.tick(); };
    const std::optional<ms> none;
    using enum RefreshIntervalPreset;

    // Opening a panel rebuilds the timer and takes a sample; closing one only rebuilds, and
    // repeating the current state does neither. Resuming rebuilds each time, even when already
    // running. While paused or asleep no timer is built, yet opening a panel still samples, as
    // does waking. Stored settings rebuild the timer on every announcement, even with an unchanged
    // value.
    const Sequence sequences[] {
        {"launch and firings", noSetUp,
            {
                {"created", [](Rig&, MetricsStore&) {}, 0, none, 0},
                {"start", start, 1, ms(2000), 1},
                {"firing", fire, 1, ms(2000), 2},
                {"firing", fire, 1, ms(2000), 3},
            }},
        {"pause and resume", noSetUp,
            {
                {"start", start, 1, ms(2000), 1},
                {"pause", pause(true), 1, none, 1},
                {"pause again", pause(true), 1, none, 1},
                {"firing while paused", fire, 1, none, 1},
                {"resume", pause(false), 2, ms(2000), 1},
                {"resume again restarts the phase", pause(false), 3, ms(2000), 1},
            }},
        {"panels", [](Rig& rig) { rig.settings->setRefreshInterval(powerSaver); },
            {
                {"start", start, 1, ms(5000), 1},
                {"dashboard opens", dashboard(true), 2, ms(2000), 2},
                {"dashboard opens again", dashboard(true), 2, ms(2000), 2},
                {"HUD opens", hud(true), 3, ms(2000), 3},
                {"dashboard closes", dashboard(false), 4, ms(2000), 3},
                {"HUD closes", hud(false), 5, ms(5000), 3},
                {"HUD closes again", hud(false), 5, ms(5000), 3},
            }},
        {"paused panels", noSetUp,
            {
                {"start", start, 1, ms(2000), 1},
                {"dashboard opens", dashboard(true), 2, ms(2000), 2},
                {"pause", pause(true), 2, none, 2},
                {"HUD opens while paused", hud(true), 2, none, 3},
                {"HUD closes while paused", hud(false), 2, none, 3},
            }},
        {"sleep and wake", noSetUp,
            {
                {"start", start, 1, ms(2000), 1},
                {"sleep", sleep, 1, none, 1},
                {"interval changes while asleep", preset(fast), 1, none, 1},
                {"dashboard opens while asleep", dashboard(true), 1, none, 2},
                {"wake", wake, 2, ms(500), 3},
            }},
        {"wake while paused", noSetUp,
            {
                {"start", start, 1, ms(2000), 1},
                {"pause", pause(true), 1, none, 1},
                {"sleep", sleep, 1, none, 1},
                {"wake", wake, 1, none, 2},
            }},
        {"settings after stop", noSetUp,
            {
                {"start", start, 1, ms(2000), 1},
                {"initial settings values", [](Rig&, MetricsStore&) { Rig::processEvents(); }, 3, ms(2000),
                    1},
                {"stop", [](Rig&, MetricsStore& store) { store.stop(); }, 3, none, 1},
                {"interval changes", preset(standard), 4, ms(1000), 1},
                {"same interval stored again", preset(standard), 5, ms(1000), 1},
                {"throttle switch stored",
                    [](Rig& rig, MetricsStore&) {
                        // The interval stays at one second, so only the number of timers built
                        // reveals this rebuild.
                        rig.settings->setAutoThrottleOnBattery(false);
                        Rig::processEvents();
                    },
                    6, ms(1000), 1},
            }},
    };

    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Rig rig;
        sequence.setUp(rig);
        MetricsStore& store = rig.makeStore();
        // The steps act on the same machine one after another, each starting from the state the
        // previous one left.
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(step.what);
            step.act(rig, store);
            EXPECT_EQ(rig.timersBuilt(), step.timersBuilt);
            EXPECT_EQ(rig.liveInterval(), step.live);
            EXPECT_EQ(rig.applied, step.samples);
        }
    }
}

// The published interval is computed when the timer is rebuilt. While paused there is no rebuild,
// so closing the dashboard leaves the figure at the 2 s of the open panel until resuming brings
// back the 5 s of the preset.
TEST(MetricsStoreTest, PausingKeepsTheLastIntervalAndResumingTakesNoSample)
{
    Rig rig;
    rig.settings->setRefreshInterval(RefreshIntervalPreset::powerSaver);
    MetricsStore& store = rig.makeStore();
    std::vector<std::string> log;
    recordSignals(store, log);
    store.start();
    rig.drain();
    store.setDashboardVisible(true);
    rig.drain();
    // Drops the announcements of launch and opening, so the comparison below covers just the pause
    // and the closing.
    log.clear();

    store.setPaused(true);
    store.setDashboardVisible(false);

    EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), 2);
    EXPECT_EQ(log, (std::vector<std::string> {"isPaused", "isDashboardVisible"}));

    log.clear();
    store.setPaused(false);
    EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), 5);
    EXPECT_EQ(log, (std::vector<std::string> {"isPaused", "effectiveInterval"}));
    // Resuming waits for the timer's first firing and requests nothing by itself.
    EXPECT_EQ(rig.queue.pendingJobs(), 0u);
}

TEST(MetricsStoreTest, SettingsChangesRescheduleAfterTheCurrentWorkWithTheNewValue)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    Rig::processEvents(); // the two settings' current values
    // One timer from start() and one for each of the two settings the store listens to, the
    // interval and the throttle switch.
    ASSERT_EQ(rig.timersBuilt(), 3u);

    rig.settings->setRefreshInterval(RefreshIntervalPreset::fast);
    EXPECT_EQ(rig.liveInterval(), ms(2000)); // not yet
    Rig::processEvents();
    EXPECT_EQ(rig.liveInterval(), ms(500));
    EXPECT_EQ(rig.timersBuilt(), 4u);

    // Other settings leave the timer alone.
    rig.settings->setShowGPUCard(false);
    // Needs the events delivered as well: without that the unchanged count would prove nothing.
    rig.settings->setHistorySamples(500);
    Rig::processEvents();
    EXPECT_EQ(rig.timersBuilt(), 4u);
}

// The store is never started here. The two announcements waiting since its creation are enough to
// get a timer running, but not to take a sample.
TEST(MetricsStoreTest, TheCurrentSettingsValuesRebuildTheTimerOnceEachAfterCreation)
{
    Rig rig;
    rig.settings->setRefreshInterval(RefreshIntervalPreset::standard);
    MetricsStore& store = rig.makeStore();
    EXPECT_EQ(rig.timersBuilt(), 0u);

    Rig::processEvents();

    EXPECT_EQ(rig.timersBuilt(), 2u);
    EXPECT_EQ(rig.liveInterval(), ms(1000));
    EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), 1);
    EXPECT_EQ(rig.queue.pendingJobs(), 0u); // no sample
}

TEST(MetricsStoreTest, TheTimerStartsEachRebuildWithAFullInterval)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();

    // Stops 500 ms short of the first firing. The rebuild at 1500 moves the next one from 2000 to
    // 3500, so nothing is due at 3000 and exactly one firing is due after the last 500 ms.
    rig.timers.advance(ms(1500));
    store.setPaused(false);
    rig.timers.advance(ms(1500)); // the first timer would have fired at 2000
    EXPECT_EQ(rig.queue.pendingHandBacks(), 0u);
    rig.timers.advance(ms(500));
    EXPECT_EQ(rig.queue.pendingHandBacks(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Single flight

TEST(MetricsStoreTest, RequestsWhileASampleIsInFlightAreDroppedAndNotCounted)
{
    // A dropped request must not advance the tick count either, or the disk and battery would be
    // polled on the wrong tick.
    Rig rig;
    rig.settings->setCompactShowNetwork(false);
    MetricsStore& store = rig.makeStore();
    store.start(); // tick 1, not yet run

    // Due while the launch sample waits to run: the firings start nothing when their turn comes.
    rig.timers.fire();
    rig.timers.fire();
    // Taken after the two firings, so the comparison shows only whether the direct request added a
    // job.
    const std::size_t queued = rig.queue.pendingJobs();
    // Forcing a sample does not let it pass the one in flight.
    store.sampleOnce(true);
    EXPECT_EQ(rig.queue.pendingJobs(), queued);

    // The job has run but its batch is not back yet: still in flight.
    rig.queue.runJobs();
    rig.timers.fire();
    store.sampleOnce(false);
    EXPECT_EQ(rig.queue.pendingHandBacks(), 1u);
    rig.drain();
    // Out of four firings and requests beside the launch sample, none has led to a second batch.
    EXPECT_EQ(rig.applied, 1);

    for (int i = 0; i < 4; ++i)
        rig.tick();
    // Only the launch sample was counted before: the fourth firing is tick 5.
    EXPECT_EQ(rig.polledLog.back(), disk | battery);
}

// A sample in flight keeps the demand it began with, and the forced one is dropped rather than put
// off. The dashboard's families therefore arrive one interval later, with the next regular sample.
TEST(MetricsStoreTest, OpeningTheDashboardDuringAnOrdinarySampleWaitsForTheNextFiring)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();

    rig.timers.fire(); // ordinary sample in flight
    store.setDashboardVisible(true); // its forced sample is dropped
    rig.drain();
    // The default two-row layout asks for the network alone on an ordinary tick.
    EXPECT_EQ(rig.polledLog.back(), network);
    // The timer of start() and the one built for the opened dashboard; the dropped sample does not
    // hold back the rebuild.
    EXPECT_EQ(rig.timersBuilt(), 2u);

    rig.tick();
    EXPECT_EQ(rig.polledLog.back(), everyFamily);
}

// Stopping (the program quits) while a sample scans the processes: the scan ends at the next
// process rather than reading them all, since the quit waits for the collector thread; nothing of
// the cut sample is published, and a later sample reads everything again.
TEST(MetricsStoreTest, StoppingCutsShortTheProcessScanInFlight)
{
    Rig rig;
    // A thousand processes beside the worker, so a scan that ran to its end would make 1001 reads.
    for (int32_t pid = 100; pid < 1100; ++pid) {
        rig.processes.pids->push_back(pid);
        rig.processes.processes[pid] = FakeProcessTable::running(10, 1 << 20, "/usr/bin/sleeper");
    }
    MetricsStore& store = rig.makeStore();
    int reads = 0;
    // Stops the store from inside the scan, at the tenth read. That read still finishes; the count
    // staying at 10 shows that no eleventh begins.
    rig.processes.onUsageRead = [&](int32_t) {
        if (++reads == 10)
            store.stop();
    };
    store.start(); // its full sample scans the processes
    rig.drain();
    EXPECT_EQ(reads, 10);
    EXPECT_EQ(rig.applied, 0);
    EXPECT_TRUE(store.topCPUProcesses().empty());

    // Replaces the callback that stops the store, so the next scan is left to finish.
    rig.processes.onUsageRead = [&](int32_t) { ++reads; };
    reads = 0;
    // A stop ends the scan under way but does not bar later requests: this sample runs to the end
    // and is published.
    store.sampleOnce(true);
    rig.drain();
    EXPECT_EQ(reads, 1001);
    EXPECT_EQ(rig.applied, 1);
    EXPECT_FALSE(store.topCPUProcesses().empty());
}

// The scan an alert makes before it names the top process is cut short the same way: the alert
// is not posted after the quit began, and the lists stay those of the scan before.
TEST(MetricsStoreTest, StoppingCutsShortTheScanOfAnAlertInFlight)
{
    Rig rig;
    AlertRuleConfig rules;
    rules.cpuDurationSeconds = 10;
    rig.settings->setAlertRules(rules);
    for (int32_t pid = 100; pid < 1100; ++pid) {
        rig.processes.pids->push_back(pid);
        rig.processes.processes[pid] = FakeProcessTable::running(10, 1 << 20, "/usr/bin/sleeper");
    }
    MetricsStore& store = rig.makeStore();
    store.start(); // the dashboard is closed: only this full sample scans the processes
    rig.drain();
    // Taken before the cut scan, to show later that a partial result did not replace it.
    const std::vector<ProcessSnapshot> listed = store.topMemoryProcesses();
    ASSERT_FALSE(listed.empty());

    int reads = 0;
    // With the dashboard closed ordinary ticks read no process, so the first reads counted here
    // come from the scan made on behalf of the alert.
    rig.processes.onUsageRead = [&](int32_t) {
        if (++reads == 10)
            store.stop();
    };
    // Each round lasts two seconds, one from here and one from tick(). The loop ends as soon as a
    // scan has read something, and the limit of 30 rounds keeps a missing alert from looping
    // forever.
    for (int i = 0; i < 30 && reads == 0; ++i) {
        rig.setLoad(95);
        rig.clock.advance(1);
        rig.tick();
    }
    rig.drain();
    EXPECT_EQ(reads, 10);
    EXPECT_TRUE(rig.notifications.posted.empty());
    EXPECT_EQ(store.topMemoryProcesses(), listed);
}

// ---------------------------------------------------------------------------------------------
// Applying a batch

TEST(MetricsStoreTest, BatchIsPublishedInOrderAndThePlugChangeReschedulesBeforeTheHistories)
{
    // The order is a contract for listeners: all current records come first, then the histories,
    // then the final callback. A listener of a history thus already sees the new interval.
    Rig rig;
    rig.setPluggedIn(true);
    MetricsStore& store = rig.makeStore();
    std::vector<std::string> log;
    recordSignals(store, log);
    // Takes the place of the callback set by makeStore(), so the sample counter and the family log
    // of the Rig stand still in this test.
    store.setOnMetricsUpdated([&log] { log.emplace_back("onMetricsUpdated"); });
    store.start();
    rig.drain();
    EXPECT_EQ(log,
        (std::vector<std::string> {"effectiveInterval", // start() builds the timer before the job runs
            "cpu", "memory", "thermal", "gpu", "network", "disk", "battery",
            "effectiveInterval", // plugged in: the empty record was not
            "topCPUProcesses", "topMemoryProcesses", "cpuHistory", "cpuSystemHistory", "memoryHistory",
            "thermalHistory", "fanHistory", "gpuHistory", "netDownHistory", "netUpHistory",
            "onMetricsUpdated"}));
    EXPECT_EQ(rig.timersBuilt(), 2u);

    // Unplugged: the throttled interval, built before the histories are touched.
    rig.setPluggedIn(false);
    log.clear();
    // Opening queues a forced sample that polls the battery, and closing at once takes the panel
    // away before that sample is applied. Left open, the dashboard would lift the throttle and the
    // interval would stay at 2 s.
    store.setDashboardVisible(true);
    store.setDashboardVisible(false);
    // Drops the announcements of opening and closing, which include intervals of their own.
    log.clear();
    rig.drain();
    EXPECT_EQ(rig.liveInterval(), ms(4000));
    // A name that is missing gives the length of the log, so a signal that never came fails one of
    // the two comparisons.
    const auto at
        = [&log](const char* name) { return std::find(log.begin(), log.end(), name) - log.begin(); };
    EXPECT_LT(at("battery"), at("effectiveInterval"));
    EXPECT_LT(at("effectiveInterval"), at("cpuHistory"));
    EXPECT_DOUBLE_EQ(store.effectiveIntervalSeconds(), 4);
}

TEST(MetricsStoreTest, OnlyAChangeOfThePluggedStateReschedules)
{
    Rig rig;
    rig.setPluggedIn(false);
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    // The timer of start() was built before the launch sample brought the first battery reading.
    EXPECT_EQ(rig.liveInterval(), ms(2000));
    // Resuming rebuilds with the battery reading now known, which gives the throttled 4 s as the
    // baseline for the rest of the test.
    store.setPaused(false);
    EXPECT_EQ(rig.liveInterval(), ms(4000));
    const std::size_t built = rig.timersBuilt();

    // The charge moves; the adapter stays out.
    rig.power.sources = std::vector<std::optional<PropertyDictionary>> {
        powerSource(false).set(QStringLiteral("Current Capacity"), PropertyNumber::fromInt(59))};
    // The launch sample was tick 1, so these are ticks 2 to 5, and the last of them polls the
    // battery.
    for (int i = 0; i < 4; ++i)
        rig.tick();
    EXPECT_EQ(rig.polledLog.back() & poll::battery, poll::battery); // tick 5
    EXPECT_EQ(rig.timersBuilt(), built);

    rig.setPluggedIn(true);
    // Ticks 6 to 10. The adapter's return goes unnoticed until the battery poll on tick 10, which
    // rebuilds the timer once.
    for (int i = 0; i < 5; ++i)
        rig.tick();
    EXPECT_EQ(rig.timersBuilt(), built + 1);
    EXPECT_EQ(rig.liveInterval(), ms(2000));
}

TEST(MetricsStoreTest, AbsentFamiliesKeepTheirLastRecordAndLeaveNoMarkInTheirSeries)
{
    Rig rig;
    rig.registry.services["IOAccelerator"] = std::vector<std::optional<PropertyDictionary>> {accelerator(37)};
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    const GPUMetrics launchGPU = store.gpu();
    const std::vector<ProcessSnapshot> launchTop = store.topCPUProcesses();

    // Ticks 2 and 3 poll neither the GPU nor the processes, so both must still show the launch
    // records.
    rig.tick();
    rig.tick();

    EXPECT_EQ(store.gpu(), launchGPU);
    EXPECT_EQ(store.topCPUProcesses(), launchTop);
    EXPECT_EQ(store.cpuHistory().size(), 3u);
    // One value after three samples: a family that was not polled is not repeated in its series.
    // Series can thus differ in length, and equal positions in two of them need not belong to the
    // same moment.
    EXPECT_EQ(store.gpuHistory(), (std::vector<double> {37}));
    EXPECT_EQ(store.netDownHistory().size(), 3u); // the two-row layout shows the network
    EXPECT_EQ(store.netUpHistory().size(), 3u);
}

TEST(MetricsStoreTest, SeriesAppendOnlyTheValuesAReadingHas)
{
    Rig rig;
    // The share of a total of 0 must come out as 0 and still be appended, unlike the temperature,
    // fan and GPU, which append nothing when there is no value.
    rig.mach.vm.reset(); // no memory figures: the empty record, total 0
    rig.registry.services["IOAccelerator"]
        = std::vector<std::optional<PropertyDictionary>> {accelerator(std::nullopt)};
    MetricsStore& store = rig.makeStore();
    std::vector<std::string> log;
    recordSignals(store, log);
    rig.setLoad(40, 15);
    store.start();
    rig.drain();

    // No plausible temperature and no fan on the second sample.
    rig.smc.setValue("Tp01", 0);
    // A failing read leaves the fan without a speed, so the second sample has no value for the
    // series.
    rig.smc.find("F0Ac")->readFails = true;
    rig.setLoad(60, 20);
    log.clear();
    // Used for its forced sample, which polls the GPU a second time.
    store.setDashboardVisible(true);
    rig.drain();

    EXPECT_EQ(store.memoryHistory(), (std::vector<double> {0, 0}));
    EXPECT_EQ(store.thermalHistory(), (std::vector<double> {50}));
    EXPECT_EQ(store.fanHistory(), (std::vector<double> {2000}));
    EXPECT_TRUE(store.gpuHistory().empty()); // polled twice, never with a utilisation
    EXPECT_EQ(store.cpuHistory().size(), 2u);
    // The load set before the second sample, with the system part in the series beside it.
    EXPECT_DOUBLE_EQ(store.cpuHistory().back(), 60);
    EXPECT_DOUBLE_EQ(store.cpuSystemHistory().back(), 20);
    // Every series is published again even when it did not grow.
    for (const char* series : {"thermalHistory", "fanHistory", "gpuHistory"})
        EXPECT_EQ(std::count(log.begin(), log.end(), series), 1) << series;
}

TEST(MetricsStoreTest, MemorySeriesIsTheUsedShareOfTheTotal)
{
    Rig rig;
    // A quarter of the pages wired.
    rig.mach.vm = MachHost::VmStatistics {.wireCount = memorySize / 16384 / 4};
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();

    // 262,144 wired pages out of 1,048,576 are 25 percent.
    EXPECT_EQ(store.memoryHistory(), (std::vector<double> {25}));
}

// ---------------------------------------------------------------------------------------------
// History capacity

TEST(MetricsStoreTest, HistoryCapacityIsTheSettingButAtLeastThirtyAndBounded)
{
    // Values are held between 30 and the maximum. Both ends of the 64-bit range are tried because
    // any number can be in the stored setting.
    const std::pair<int64_t, int64_t> cases[] {
        {10, 30},
        {0, 30},
        {-5, 30},
        {std::numeric_limits<int64_t>::min(), 30},
        {30, 30},
        {31, 31},
        {120, 120},
        {MetricsStore::maximumHistoryCapacity, MetricsStore::maximumHistoryCapacity},
        {MetricsStore::maximumHistoryCapacity + 1, MetricsStore::maximumHistoryCapacity},
        // A corrupt stored value must not allocate gigabytes.
        {std::numeric_limits<int64_t>::max(), MetricsStore::maximumHistoryCapacity},
    };
    // The capacity is read at creation, so every value needs a store of its own.
    for (const auto& [samples, capacity] : cases) {
        Rig rig;
        rig.settings->setHistorySamples(samples);
        EXPECT_EQ(rig.makeStore().historyCapacity(), capacity) << samples;
    }
}

TEST(MetricsStoreTest, SeriesHoldTheNewestSamplesUpToTheCapacityFixedAtCreation)
{
    Rig rig;
    rig.settings->setHistorySamples(31);
    MetricsStore& store = rig.makeStore();
    rig.settings->setHistorySamples(1000); // read once, at creation
    store.start();
    rig.drain();
    // With the launch sample this makes 36 values for 31 places. The five oldest drop out, the
    // launch value and the loads 1 to 4, so the series runs from 5 to 35.
    for (int i = 1; i <= 35; ++i) {
        rig.setLoad(i);
        rig.tick();
    }

    ASSERT_EQ(store.cpuHistory().size(), 31u);
    EXPECT_DOUBLE_EQ(store.cpuHistory().front(), 5);
    EXPECT_DOUBLE_EQ(store.cpuHistory().back(), 35);
}

// ---------------------------------------------------------------------------------------------
// Grades

struct Readings {
    // Every default grades as normal under the default thresholds, so a test names only the
    // reading it is about and any other grade comes from that reading.
    double cpuLoad = 10;
    int32_t pressure = 1;
    uint64_t wiredPercent = 10;
    std::optional<double> celsius = 50; // nothing: no plausible reading
    int64_t thermalState = 0;
    std::optional<double> fanPercent = 20; // nothing: no fan
    bool fanWithoutRange = false;
};

// The order matters: one test fills the three values by position.
struct Thresholds {
    double cpu = 90;
    double temperature = 90;
    double fan = 85;
};

struct Grades {
    MetricSeverity cpu, memory, thermal, fan, overall;
};

// Sets up a machine with the given readings and grades it after two samples. The rules are stored
// before the store is made, and the sensors are set before launch, so they hold for both samples.
Grades gradesOf(const Readings& readings, const Thresholds& thresholds)
{
    Rig rig;
    AlertRuleConfig rules;
    rules.cpuThresholdPercent = thresholds.cpu;
    rules.tempThresholdCelsius = thresholds.temperature;
    rules.fanThresholdPercent = thresholds.fan;
    rig.settings->setAlertRules(rules);
    rig.sysctl.setInt32("kern.memorystatus_vm_pressure_level", readings.pressure);
    // Multiplies before dividing by 100, since the page count is an integer. The result is rounded
    // down, so 91 percent is in truth a fraction of a page less.
    rig.mach.vm = MachHost::VmStatistics {.wireCount = memorySize / 16384 * readings.wiredPercent / 100};
    // Zero stands for a sensor without a plausible value and is ignored by the store.
    rig.smc.setValue("Tp01", static_cast<float>(readings.celsius.value_or(0)));
    rig.host.thermalState = readings.thermalState;
    // An equal minimum and maximum leave a range of zero, so the fan's position cannot come from
    // the usual division by the range.
    if (readings.fanWithoutRange) {
        rig.smc.setValue("F0Mn", 3000);
        rig.smc.setValue("F0Mx", 3000);
        rig.smc.setValue("F0Ac", 1500);
    } else if (readings.fanPercent) {
        // Turns a percentage into a speed between 1000 and 5000: 65 percent is 1000 + 40 * 65 =
        // 3600.
        rig.smc.setValue("F0Ac", static_cast<float>(1000 + 40 * *readings.fanPercent));
    } else {
        rig.smc.find("F0Ac")->readFails = true;
    }
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    // The load is set after the launch sample, which provides the counters to compare with; the
    // second sample then measures exactly this load.
    rig.setLoad(readings.cpuLoad);
    rig.tick();
    return {store.cpuSeverity(), store.memorySeverity(), store.thermalSeverity(), store.fanSeverity(),
        store.overallSeverity()};
}

TEST(MetricsStoreTest, ProcessorGradeHasAWarningBandBelowTheThreshold)
{
    using enum MetricSeverity;
    // The rows fit a band that starts 12 below the threshold but not under 70. For 90 that is 78;
    // for 80 it would be 68, yet 69.9 is still normal and 70 warns. With a threshold of 70 or less
    // there is no band left and the grade goes straight from normal to critical.
    const std::tuple<double, double, MetricSeverity> cases[] {
        {90, 77.9, normal},
        {90, 78, warning},
        {90, 89.9, warning},
        {90, 90, critical},
        {80, 69.9, normal},
        {80, 70, warning},
        {70, 69.9, normal},
        {70, 70, critical},
        {60, 65, critical},
    };
    for (const auto& [threshold, load, expected] : cases)
        EXPECT_EQ(gradesOf({.cpuLoad = load}, {.cpu = threshold}).cpu, expected) << threshold << " " << load;
}

TEST(MetricsStoreTest, MemoryGradeFollowsPressureAndTheUsedShare)
{
    using enum MetricSeverity;
    // The pressure level decides first: 2 warns and 4 is critical even with a tenth of the memory
    // used. At level 1 the used share can still raise a warning, somewhere between 89 and 91
    // percent.
    const std::tuple<int32_t, uint64_t, MetricSeverity> cases[] {
        {1, 50, normal},
        {1, 89, normal},
        {1, 91, warning},
        {1, 100, warning}, // never critical from the used share alone
        {2, 10, warning},
        {4, 10, critical},
    };
    for (const auto& [pressure, wired, expected] : cases)
        EXPECT_EQ(gradesOf({.pressure = pressure, .wiredPercent = wired}, {}).memory, expected)
            << pressure << " " << wired;
}

TEST(MetricsStoreTest, ThermalGradeHasAHeldWarningBandAndFallsBackToTheSystemState)
{
    using enum MetricSeverity;
    // The rows fit a band that starts 12 below the threshold, held between 65 and 72: 80 gives 68,
    // 75 would give 63 and gets 65, 90 would give 78 and gets 72. A threshold of 60 lies under the
    // band, so there is no warning before critical. The system state can raise the grade of a cool
    // sensor, as with 40 degrees at state 3, and stands alone when no temperature is available.
    const std::tuple<double, std::optional<double>, int64_t, MetricSeverity> cases[] {
        {90, 71.9, 0, normal},
        {90, 72, 0, warning},
        {90, 90, 0, critical},
        {80, 67.9, 0, normal},
        {80, 68, 0, warning},
        {75, 65, 0, warning},
        {75, 64.9, 0, normal},
        {100, 72, 0, warning}, // the band never starts above 72
        {60, 59.9, 0, normal},
        {60, 60, 0, critical},
        {90, 40, 3, critical},
        {90, 50, 2, warning},
        {90, std::nullopt, 1, normal},
        {90, std::nullopt, 2, warning},
        {90, std::nullopt, 3, critical},
    };
    for (const auto& [threshold, celsius, state, expected] : cases)
        EXPECT_EQ(gradesOf({.celsius = celsius, .thermalState = state}, {.temperature = threshold}).thermal,
            expected)
            << threshold << " " << celsius.value_or(-1) << " " << state;
}

TEST(MetricsStoreTest, FanGradeUsesTheFastestFanPosition)
{
    using enum MetricSeverity;
    // The rows fit a band that starts 20 below the threshold but not under 55: 85 gives 65, while
    // 70 would give 50 and gets 55. At a threshold of 50 no band is left. Without a fan the grade
    // is normal.
    const std::tuple<double, std::optional<double>, MetricSeverity> cases[] {
        {85, 64, normal},
        {85, 65, warning},
        {85, 85, critical},
        {70, 54, normal},
        {70, 55, warning},
        {50, 49, normal},
        {50, 50, critical},
        {85, std::nullopt, normal},
    };
    for (const auto& [threshold, percent, expected] : cases)
        EXPECT_EQ(gradesOf({.fanPercent = percent}, {.fan = threshold}).fan, expected)
            << threshold << " " << percent.value_or(-1);

    EXPECT_EQ(gradesOf({.fanWithoutRange = true}, {}).fan, critical);
}

TEST(MetricsStoreTest, OverallGradeLeavesTheFanOut)
{
    using enum MetricSeverity;
    // The processor is critical too, so this half only shows that a hot fan does no harm to the
    // result; the next one has the fan as the sole critical grade.
    const Grades cpuHot = gradesOf({.cpuLoad = 95, .fanPercent = 100}, {});
    EXPECT_EQ(cpuHot.fan, critical);
    EXPECT_EQ(cpuHot.overall, critical);

    const Grades fanOnly = gradesOf({.fanPercent = 100}, {});
    EXPECT_EQ(fanOnly.fan, critical);
    EXPECT_EQ(fanOnly.overall, normal);

    // The other two grades that count: each raises the overall grade on its own while the
    // processor stays normal.
    EXPECT_EQ(gradesOf({.pressure = 2}, {}).overall, warning);
    EXPECT_EQ(gradesOf({.celsius = 95}, {}).overall, critical);
}

TEST(MetricsStoreTest, GradesStaySaneOnNonFiniteThresholds)
{
    using enum MetricSeverity;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A comparison with NaN is false, so neither the band nor the critical limit can be reached
    // and even high readings stay normal.
    const Grades notANumber = gradesOf({.cpuLoad = 95, .celsius = 95, .fanPercent = 100}, {nan, nan, nan});
    EXPECT_EQ(notANumber.cpu, normal);
    EXPECT_EQ(notANumber.thermal, normal);
    EXPECT_EQ(notANumber.fan, normal);

    // Nothing reaches an infinite limit, and a band a fixed distance below it is infinite as well.
    // Only the temperature still warns, as its band has an upper bound.
    const Grades infinite = gradesOf({.cpuLoad = 95, .celsius = 95, .fanPercent = 100}, {inf, inf, inf});
    EXPECT_EQ(infinite.cpu, normal);
    EXPECT_EQ(infinite.thermal, warning); // the band is held at 72
    EXPECT_EQ(infinite.fan, normal);
}

// ---------------------------------------------------------------------------------------------
// Alerts

TEST(MetricsStoreTest, EachAppliedSampleLetsTheAlertEngineJudgeTheCurrentReadings)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    EXPECT_EQ(rig.notifications.authorizationRequests, 1);

    // 95 % for the default 30 s, one firing every 2 s.
    for (int i = 0; i < 17; ++i) {
        // Every round adds 2 s, one here and one in tick(). The breach begins with the first
        // round, so 17 rounds span 32 s, enough for the 30 s rule, and the rounds after the alert
        // must not post it again.
        rig.setLoad(95);
        rig.clock.advance(1);
        rig.tick();
    }

    ASSERT_EQ(rig.notifications.posted.size(), 1u);
    EXPECT_TRUE(rig.notifications.posted[0].identifier.startsWith(u"highCPU-"));
}

// Processes are scanned only while the dashboard is open. An alert that names the top process
// scans once first when the lists are older than one interval, and names only what that scan
// measured; the lists of an open dashboard are used as they are. With the dashboard closed, a
// breach whose alert names the busiest process scans once as it begins, so that the alert's scan
// measures the share over the breach.
TEST(MetricsStoreTest, AnAlertNamesTheProcessOfAFreshScan)
{
    // Differs from the worker's, so the alert text shows which of the two processes was picked.
    constexpr int32_t hogPid = 4100;
    const struct {
        const char* what;
        bool dashboardOpen;
        int64_t cpuDuration; // seconds; 0: the processor rule is off
        bool memoryCritical;
        int calmTicks; // of 2 s each, at a low load, before the breach
        // Scans beyond those the open dashboard makes on its ticks.
        int extraScans;
        const char16_t* body;
    } cases[] = {
        {"dashboard open", true, 10, false, 0, 0, u"主要占用：hog (50%)"},
        {"last scan 12 s old: a share over the 12 s", false, 10, false, 0, 1, u"主要占用：hog (50%)"},
        {"a 40 s breach from launch: a share over the breach", false, 40, false, 0, 1,
            u"主要占用：hog (50%)"},
        {"a breach long after the last scan: one scan as it begins, one as it fires", false, 10, false, 30, 2,
            u"主要占用：hog (50%)"},
        {"a 40 s breach long after the last scan", false, 40, false, 30, 2, u"主要占用：hog (50%)"},
        {"memory: the largest process now", false, 0, true, 0, 1, u"内存占用最高：hog (2.0 GB)"},
        {"memory long after the last scan: no scan as the breach begins", false, 0, true, 30, 1,
            u"内存占用最高：hog (2.0 GB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        AlertRuleConfig rules;
        // A duration of 0 turns the processor rule off, which leaves memory as the sole source of
        // an alert in those cases.
        rules.cpuAlertEnabled = c.cpuDuration > 0;
        rules.cpuDurationSeconds = c.cpuDuration;
        rig.settings->setAlertRules(rules);
        // Listed from the beginning with little memory and no processor time, so the launch scan
        // has a first reading of it to measure the later share against.
        rig.processes.pids->push_back(hogPid);
        rig.processes.processes[hogPid] = FakeProcessTable::running(0, 1 << 20, "/usr/bin/hog", 88);
        MetricsStore& store = rig.makeStore();
        store.setDashboardVisible(c.dashboardOpen);
        store.start();
        rig.drain();
        // Runs the breach until an alert is posted and returns the number of ticks. The limit of
        // 30 ticks is 60 s, above the longest duration of 40 s in the cases.
        const auto ticksUntilPosted = [&] {
            int ticks = 0;
            while (rig.notifications.posted.empty() && ticks < 30) {
                rig.setLoad(95);
                rig.sysctl.setInt32("kern.memorystatus_vm_pressure_level", c.memoryCritical ? 4 : 1);
                // Half a processor from now on, and 2 GiB.
                auto& hog = rig.processes.processes[hogPid];
                // Added for every 2 s of clock time, it gives a steady 50 percent. In the 10 s
                // case the breach begins 2 s after the launch scan and fires at 12 s: six
                // additions over 12 s are again 50 percent.
                hog.usage->ticks += 1'000'000'000;
                hog.usage->physicalFootprint = 2ULL << 30;
                rig.clock.advance(1);
                rig.tick();
                ++ticks;
            }
            return ticks;
        };
        // Thirty quiet ticks make the last scan a minute old. A share measured from there would be
        // diluted by the time before the breach, hence the scan as the breach begins.
        for (int i = 0; i < c.calmTicks; ++i) {
            rig.setLoad(5);
            rig.clock.advance(1);
            rig.tick();
        }
        ASSERT_TRUE(rig.notifications.posted.empty());
        // Leaves the launch and calm phases out of the count.
        const int scansBefore = rig.processes.listCalls;

        const int ticks = ticksUntilPosted();

        ASSERT_EQ(rig.notifications.posted.size(), 1u);
        EXPECT_EQ(rig.notifications.posted[0].body, QString::fromUtf16(c.body));
        // An open dashboard scans on every tick, and the alert uses those lists without a scan of
        // its own.
        const int dashboardScans = c.dashboardOpen ? ticks : 0;
        EXPECT_EQ(rig.processes.listCalls - scansBefore, dashboardScans + c.extraScans);
        // The alert's scan also refreshes the published lists, so the process it names is at the
        // top of them.
        EXPECT_EQ(store.topMemoryProcesses().at(0).pid, hogPid);
        // No standing cost: the following ticks scan only for an open dashboard.
        const int scansAfter = rig.processes.listCalls;
        for (int i = 0; i < 3; ++i)
            rig.tick();
        EXPECT_EQ(rig.processes.listCalls - scansAfter, c.dashboardOpen ? 3 : 0);
    }
}

TEST(MetricsStoreTest, DiskAlertJudgesTheLastPolledDiskRecordOnEveryTick)
{
    Rig rig;
    // 5 GB out of 500 GB, one percent free, which is low enough for the alert.
    rig.volumes.values[QStringLiteral("/")]->availableCapacityForImportantUsage = int64_t {5'000'000'000};
    rig.settings->setCompactShowNetwork(false);
    MetricsStore& store = rig.makeStore();
    store.start(); // polls the disk once
    rig.drain();

    // The disk is not polled again before tick 5, yet the 5 s breach completes before that.
    for (int i = 0; i < 3; ++i) {
        // With the second from tick() each round takes 3 s. The launch record already counts as
        // the breach's start, so 5 s have passed at the second round, which is tick 3.
        rig.clock.advance(2);
        rig.tick();
    }

    ASSERT_EQ(rig.notifications.posted.size(), 1u);
    EXPECT_TRUE(rig.notifications.posted[0].identifier.startsWith(u"lowDiskSpace-"));
}

TEST(MetricsStoreTest, AlertsAreMutedInLowPowerMode)
{
    Rig rig;
    rig.host.lowPowerMode = true;
    rig.volumes.values[QStringLiteral("/")]->availableCapacityForImportantUsage = int64_t {5'000'000'000};
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    // Five rounds of 3 s are far more than the 5 s the disk breach needs, so the silence comes
    // from low power mode and not from a lack of time.
    for (int i = 0; i < 5; ++i) {
        rig.clock.advance(2);
        rig.tick();
    }

    EXPECT_TRUE(rig.notifications.posted.empty());
}

// ---------------------------------------------------------------------------------------------
// Ending processes

TEST(MetricsStoreTest, AProtectedProcessIsRefusedAndSchedulesNothing)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();

    // Refused before any sample has been taken, so the protection does not depend on the process
    // lists.
    const auto error = store.terminateProcess({.pid = 1, .name = QStringLiteral("systemd")}, false);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProcessActionError::Kind::protectedProcess);
    EXPECT_TRUE(rig.delayed.pending().empty());
    // The refusal comes before the signal: no request may reach the process table.
    EXPECT_TRUE(rig.processes.signalRequests.empty());
}

TEST(MetricsStoreTest, AFailedSignalIsReturnedAndSchedulesNothing)
{
    Rig rig;
    rig.processes.signalErrors[workerPid] = EPERM;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();

    // The error goes back to the caller; with nothing ended there is no reason to sample again, so
    // no delayed call may be left behind.
    const auto error = store.terminateProcess({.pid = workerPid, .name = QStringLiteral("worker")}, true);

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProcessActionError::Kind::failedToSignal);
    EXPECT_TRUE(rig.delayed.pending().empty());
}

TEST(MetricsStoreTest, ADeliveredRequestTakesAFullSampleFourTenthsOfASecondLater)
{
    Rig rig;
    rig.settings->setCompactShowNetwork(false);
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();

    // A snapshot from the store's own list, as a user would pick it.
    const ProcessSnapshot worker = store.topCPUProcesses().at(0);
    // An empty result means that the request was delivered. The argument true asks for a forced
    // end, seen below as SIGKILL.
    EXPECT_FALSE(store.terminateProcess(worker, true));
    EXPECT_FALSE(store.terminateProcess(worker, true));

    // Each delivered request schedules its own sample; they are not merged here but later, when
    // the second one finds a sample in flight.
    ASSERT_EQ(rig.delayed.pending().size(), 2u);
    EXPECT_EQ(rig.delayed.pending()[0].delay, ms(400));
    EXPECT_EQ(rig.delayed.pending()[1].delay, ms(400));
    EXPECT_EQ(rig.processes.signalRequests.size(), 2u);
    EXPECT_EQ(rig.processes.signalRequests[0].signal, SIGKILL);

    rig.delayed.advance(ms(399));
    EXPECT_EQ(rig.queue.pendingJobs(), 0u);
    rig.delayed.advance(ms(1)); // both fall due: the second is dropped while the first runs
    EXPECT_EQ(rig.queue.pendingJobs(), 1u);
    rig.drain();
    // Forced, so it includes the process scan even though the dashboard is closed.
    EXPECT_EQ(rig.polledLog.back(), everyFamily);
}

TEST(MetricsStoreTest, ADelayedResampleOfAReleasedStoreDoesNothing)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();
    rig.drain();
    // The argument false asks the process to quit by way of the workspace, unlike the signal of a
    // forced end.
    EXPECT_FALSE(store.terminateProcess(store.topCPUProcesses().at(0), false));

    // The delayed call is still pending and outlives the store, so it has to notice that its
    // target is gone.
    rig.store.reset();
    rig.delayed.runAll();

    EXPECT_EQ(rig.queue.pendingJobs(), 0u);
    // The request itself was made at once and is not affected by the release.
    EXPECT_EQ(rig.workspace.terminateRequests, (std::vector<int32_t> {workerPid}));
}

// ---------------------------------------------------------------------------------------------
// Lifetime

TEST(MetricsStoreTest, ABatchForAReleasedStoreIsDropped)
{
    Rig rig;
    int updates = 0;
    MetricsStore& store = rig.makeStore();
    store.setOnMetricsUpdated([&updates] { ++updates; });
    store.start();

    rig.queue.runJobs(); // the job finishes with the collectors it holds
    // Released between the job and the hand-back: the batch is complete but has nobody left to
    // receive it.
    rig.store.reset();
    rig.queue.deliver();

    EXPECT_EQ(updates, 0);
}

TEST(MetricsStoreTest, AJobQueuedBeforeTheStoreWasReleasedStillRunsSafely)
{
    Rig rig;
    MetricsStore& store = rig.makeStore();
    store.start();

    // Released one stage earlier than in the test before, while the job is still waiting; it must
    // own what it reads instead of reaching through the store.
    rig.store.reset();
    rig.drain();

    EXPECT_EQ(rig.processes.listCalls, 1); // the collectors were still there for it
}

TEST(MetricsStoreTest, SettingsAnnouncementsForAReleasedStoreDoNothing)
{
    Rig rig;
    rig.makeStore().start();
    rig.drain();
    const std::size_t built = rig.timersBuilt();

    // Leaves an announcement in the event queue, addressed to a store that is gone by the time it
    // is delivered.
    rig.settings->setRefreshInterval(RefreshIntervalPreset::fast);
    rig.store.reset();
    Rig::processEvents();

    EXPECT_EQ(rig.timersBuilt(), built);
    // Releasing the store also ended its running timer.
    EXPECT_FALSE(rig.liveInterval());
}

TEST(MetricsStoreTest, HardwareProfileIsTheProcessorCollectorsProbe)
{
    Rig rig;
    // Set before the store is made, since the profile is expected without a single sample.
    rig.sysctl.setText("machdep.cpu.brand_string", "Test Chip 9");
    rig.sysctl.setInt32("hw.ncpu", 12);
    MetricsStore& store = rig.makeStore();

    EXPECT_EQ(store.hardwareProfile().chipName, u"Test Chip 9");
    EXPECT_EQ(store.hardwareProfile().totalCores, 12);
    // Compares addresses: the store works on the caller's settings object and not on a copy, which
    // is why later changes reach it.
    EXPECT_EQ(&store.settings(), rig.settings.get());
    EXPECT_EQ(MetricsStore::collectorQueueLabel(), u"com.mireval.collector");
}

} // namespace
