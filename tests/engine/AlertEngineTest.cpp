/*
 * Drives an AlertEngine through made-up time and compares the alerts it returns, and what the fake
 * notification centre received, with exact expected values. A test fills in a set of readings and
 * rules, hands them over with a timestamp, and repeats this for later seconds; nothing waits for a
 * real clock. The engine remembers between rounds when a breach began and when a rule last fired,
 * so times are fed in rising order and a test that needs a clean history builds a second engine.
 * The parameterised suites share one fixture, which owns the engine and its fakes.
 */
#include "engine/AlertEngine.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "FakeInstalledCopy.h"
#include "FakeNotificationCenter.h"

namespace {

using namespace std::chrono_literals;

// Second 0 of the tests' clock. AlertTextTest expects ids that end in 1800000010, ten seconds
// after this, so the number cannot change alone.
const Timestamp base = Timestamp(std::chrono::seconds(1'800'000'000));

// Takes fractions of a second, such as 10.75; the cast drops what is finer than the clock's tick.
Timestamp at(double seconds)
{
    return base + std::chrono::duration_cast<Timestamp::duration>(std::chrono::duration<double>(seconds));
}

// The readings of one evaluation, each at rest unless a test changes it.
struct Readings {
    // These resting values must stay on the quiet side of the default thresholds, because tests
    // that breach one rule expect the others to keep silent.
    CPUMetrics cpu {.totalUsage = 10};
    MemoryMetrics memory {.swapUsedBytes = 0, .pressureLevel = MemoryPressureLevel::normal};
    ThermalMetrics thermal {.primaryCelsius = 50.0};
    DiskMetrics disk {.volumes = {{.id = QStringLiteral("root"),
                          .name = QStringLiteral("系统盘"),
                          .mountPath = QStringLiteral("/"),
                          .totalBytes = 500'000'000'000,
                          .availableBytes = 100'000'000'000,
                          .isRoot = true}}};
    // Empty unless a test sets them, which selects the alert bodies that name no process.
    std::optional<ProcessSnapshot> topCPU {};
    std::optional<ProcessSnapshot> topMemory {};
};

// Load is measured from minRPM to maxRPM, not from zero: 5500 RPM with the default range is (5500
// - 1000) / 5000 = 90 %.
FanReading fan(double rpm, double minRPM = 1000, double maxRPM = 6000)
{
    return {.id = 0, .name = QStringLiteral("Fan"), .currentRPM = rpm, .minRPM = minRPM, .maxRPM = maxRPM};
}

// Puts the reading of `kind` beyond its default threshold (the fan one beyond 85 %).
void breach(Readings& r, AlertKind kind)
{
    // There is no default branch, so a kind added later needs its own case here; without one, the
    // tests that loop over allCases would feed it a resting reading.
    switch (kind) {
    case AlertKind::highCPU:
        r.cpu.totalUsage = 95;
        break;
    case AlertKind::highTemperature:
        r.thermal.primaryCelsius = 95.0;
        break;
    case AlertKind::highFanSpeed:
        r.thermal.fans = {fan(5500)};
        break;
    case AlertKind::memoryPressure:
        r.memory.pressureLevel = MemoryPressureLevel::critical;
        break;
    case AlertKind::lowDiskSpace:
        r.disk.volumes.front().availableBytes = 10'000'000'000;
        break;
    }
}

// The remaining settings keep their defaults, and the expected times rely on them: a breach must
// last 30 s for the CPU, 15 s for temperature and 20 s for the fan.
AlertRuleConfig allRulesOn()
{
    AlertRuleConfig rules;
    rules.fanAlertEnabled = true;
    return rules;
}

// One round as the store runs it: the rules' judgement, then the alerts of what fired.
std::vector<TriggeredAlert> runRound(AlertEngine& engine, const CPUMetrics& cpu, const MemoryMetrics& memory,
    const ThermalMetrics& thermal, const DiskMetrics& disk, const std::optional<ProcessSnapshot>& topCPU,
    const std::optional<ProcessSnapshot>& topMemory, const AlertRuleConfig& rules, Timestamp now, bool muted)
{
    return engine.postAlerts(engine.checkRules(cpu, memory, thermal, disk, rules, now), cpu, memory, thermal,
        disk, topCPU, topMemory, rules, now, muted);
}

// GoogleTest builds a new fixture for each test and each parameter, so breach starts, cooldowns
// and posted notifications do not leak from one to the next.
class AlertEngineTest : public ::testing::Test {
protected:
    // `muted` reports the low-power state; whether it holds back a notification also depends on
    // the rules' own mute switch.
    std::vector<TriggeredAlert> evaluate(
        const Readings& r, const AlertRuleConfig& rules, double seconds, bool muted = false)
    {
        return runRound(
            engine, r.cpu, r.memory, r.thermal, r.disk, r.topCPU, r.topMemory, rules, at(seconds), muted);
    }

    // The seconds at which `kind` fired while `reading(t)` was evaluated every second from 0 to `until`.
    std::vector<double> firings(AlertKind kind, const AlertRuleConfig& rules, double until,
        const std::function<Readings(double)>& reading)
    {
        // Whole seconds are exact in a double, so the collected times can be compared with ==. The
        // engine keeps its history afterwards, so a second call on the same fixture would start
        // with old cooldowns and a clock that jumps back.
        std::vector<double> times;
        for (double t = 0; t <= until; t += 1) {
            for (const TriggeredAlert& alert : evaluate(reading(t), rules, t)) {
                if (alert.kind == kind)
                    times.push_back(t);
            }
        }
        return times;
    }

    std::vector<double> firingsWhileBreaching(AlertKind kind, const AlertRuleConfig& rules, double until)
    {
        // The readings are built anew each second; that the breach is one continuous stretch is
        // known only to the engine.
        return firings(kind, rules, until, [kind](double) {
            Readings r;
            breach(r, kind);
            return r;
        });
    }

    // The fakes are declared before the engine because members are built in that order and the
    // engine's constructor needs them; it is also destroyed before them.
    FakeNotificationCenter notifications;
    FakeInstalledCopy installedCopy;
    AlertEngine engine {notifications, installedCopy};
};

// `expected` holds the seconds after `base` at which the rule fires while its breach lasts without
// a break.
struct Timeline {
    AlertKind kind;
    int64_t cooldownMinutes;
    std::vector<double> expected;
};

class AlertTimelineTest : public AlertEngineTest, public ::testing::WithParamInterface<Timeline> { };

TEST_P(AlertTimelineTest, FiresOnceTheBreachHasLastedAndAgainAfterEachCooldown)
{
    AlertRuleConfig rules = allRulesOn();
    rules.cooldownMinutes = GetParam().cooldownMinutes;
    // 4000 s is long enough for two repeats even at a cooldown of 30 minutes: 15, 15 + 1800 and 15
    // + 3600 for temperature.
    EXPECT_EQ(firingsWhileBreaching(GetParam().kind, rules, 4000), GetParam().expected);
}

// With 5 minutes the CPU rule fires at 30 s and then each 300 s, the last time at 30 + 13 * 300 =
// 3930. The breach does not restart after a firing, so the 30 s wait is not added again.
INSTANTIATE_TEST_SUITE_P(EachRule, AlertTimelineTest,
    ::testing::Values(Timeline {AlertKind::highCPU, 5,
                          {30, 330, 630, 930, 1230, 1530, 1830, 2130, 2430, 2730, 3030, 3330, 3630, 3930}},
        Timeline {AlertKind::highTemperature, 30, {15, 1815, 3615}},
        Timeline {AlertKind::highFanSpeed, 30, {20, 1820, 3620}},
        Timeline {AlertKind::memoryPressure, 30, {10, 1810, 3610}},
        // The disk waits at least 30 minutes between firings, more when the cooldown is longer.
        Timeline {AlertKind::lowDiskSpace, 5, {5, 1805, 3605}},
        Timeline {AlertKind::lowDiskSpace, 60, {5, 3605}}));

struct Shortest {
    int64_t durationSeconds;
    int64_t cooldownMinutes;
};

class ShortestSettingsTest : public AlertEngineTest, public ::testing::WithParamInterface<Shortest> { };

TEST_P(ShortestSettingsTest, ADurationActsAsOneSecondAndACooldownAsOneMinute)
{
    AlertRuleConfig rules = allRulesOn();
    rules.cpuDurationSeconds = GetParam().durationSeconds;
    rules.cooldownMinutes = GetParam().cooldownMinutes;
    // The breach starts at 0 s, so a wait of one second gives 1, and a cooldown of one minute
    // gives 61 and 121; 130 s leaves no room for a fourth.
    EXPECT_EQ(firingsWhileBreaching(AlertKind::highCPU, rules, 130), (std::vector<double> {1, 61, 121}));
}

// The lowest int64_t would overflow if it were turned from minutes into seconds as it stands, so
// it tests more than another negative number does.
INSTANTIATE_TEST_SUITE_P(ZeroNegativeAndLowest, ShortestSettingsTest,
    ::testing::Values(Shortest {0, 0}, Shortest {-5, -5},
        Shortest {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()}));

// After the quiet sample at 100 s a new breach starts at 101 s and has lasted long enough by 131
// s, yet the next firing is at 51 + 300 = 351 s: both the duration and the cooldown have to be
// over.
TEST_F(AlertEngineTest, AQuietSampleRestartsTheDurationButNotTheCooldown)
{
    AlertRuleConfig rules = allRulesOn();
    const auto times = firings(AlertKind::highCPU, rules, 700, [](double t) {
        Readings r;
        // High all along except at 20 s (inside the first wait) and at 100 s (inside the cooldown).
        if (t != 20 && t != 100)
            breach(r, AlertKind::highCPU);
        return r;
    });
    // The first wait starts again at 21 s; the cooldown still counts from the firing at 51 s.
    EXPECT_EQ(times, (std::vector<double> {51, 351, 651}));
}

TEST_F(AlertEngineTest, TheMemoryRuleFollowsTheWarningSwitch)
{
    // Critical at all times but 5 s, when it is only a warning. With the switch off that ends the
    // breach, so the ten seconds count from 6 s and the rule fires at 16 s.
    AlertRuleConfig rules = allRulesOn();
    const auto critical = [](double t) {
        Readings r;
        r.memory.pressureLevel = t == 5 ? MemoryPressureLevel::warning : MemoryPressureLevel::critical;
        return r;
    };
    // A warning level clears the breach while the switch is off...
    EXPECT_EQ(firings(AlertKind::memoryPressure, rules, 20, critical), (std::vector<double> {16}));

    // ... and counts as one while it is on.
    AlertEngine other(notifications, installedCopy);
    // A second engine is used because the first is in its cooldown after firing at 16 s.
    rules.alertOnMemoryWarning = true;
    Readings warning;
    warning.memory.pressureLevel = MemoryPressureLevel::warning;
    // Swap is shown in binary units, so 3 * 1024 * 1024 bytes read exactly "3 MB" in the title.
    warning.memory.swapUsedBytes = 3 * 1024 * 1024;
    // The samples from 0 to 9 s must stay silent; the one at 10 s completes the wait.
    for (double t = 0; t < 10; ++t)
        EXPECT_TRUE(runRound(
            other, warning.cpu, warning.memory, warning.thermal, warning.disk, {}, {}, rules, at(t), false)
                        .empty());
    const auto fired = runRound(
        other, warning.cpu, warning.memory, warning.thermal, warning.disk, {}, {}, rules, at(10), false);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired.front().title, QStringLiteral("内存压力偏高 (Swap 3 MB)"));
}

TEST_F(AlertEngineTest, ADiskBreachSurvivesTheRuleBeingOffOrNoVolume)
{
    AlertRuleConfig rules = allRulesOn();
    Readings low;
    breach(low, AlertKind::lowDiskSpace);
    EXPECT_TRUE(evaluate(low, rules, 0).empty());

    // Switching the rule off must pause it without forgetting when the breach began. If it were
    // forgotten, the evaluation at 5 s would start a new wait and return nothing.
    AlertRuleConfig off = rules;
    off.diskAlertEnabled = false;
    EXPECT_TRUE(evaluate(low, off, 2).empty());
    Readings noVolume;
    // With no volume there is no reading to judge, which must not be taken for a disk with enough
    // room.
    noVolume.disk.volumes.clear();
    EXPECT_TRUE(evaluate(noVolume, rules, 3).empty());

    // The start at 0 s stands, so 5 s later it fires.
    const auto fired = evaluate(low, rules, 5);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired.front().kind, AlertKind::lowDiskSpace);

    // A volume with room ends it: the wait starts again after it.
    AlertEngine other(notifications, installedCopy);
    Readings roomy;
    // The other readings are at rest, so any alert here is the disk's. The roomy sample at 3 s
    // moves the start to 4 s: it fires at 4 + 5 = 9 s, then after each 1800 s.
    const auto times = [&] {
        std::vector<double> result;
        for (double t = 0; t <= 4000; ++t) {
            const Readings& now = t == 3 ? roomy : low;
            if (!runRound(other, now.cpu, now.memory, now.thermal, now.disk, {}, {}, rules, at(t), false)
                     .empty())
                result.push_back(t);
        }
        return result;
    }();
    EXPECT_EQ(times, (std::vector<double> {9, 1809, 3609}));
}

// When minRPM equals maxRPM there is no span to divide by. A turning fan then counts as 100 %,
// even at 1200 RPM, below its stated minimum of 2000, and a standing one does not breach.
TEST_F(AlertEngineTest, AFanWithoutARangeCountsAsFullWhileItTurns)
{
    AlertRuleConfig rules = allRulesOn();
    const auto turning = [](double rpm) {
        return [rpm](double) {
            Readings r;
            r.thermal.fans = {fan(rpm, 2000, 2000)};
            return r;
        };
    };
    EXPECT_EQ(firings(AlertKind::highFanSpeed, rules, 20, turning(1200)), (std::vector<double> {20}));
    AlertEngine other(notifications, installedCopy);
    Readings standing;
    standing.thermal.fans = {fan(0, 2000, 2000)};
    // 40 s is twice the fan rule's wait, so silence is not merely a breach that has not lasted
    // long enough.
    for (double t = 0; t <= 40; ++t)
        EXPECT_TRUE(runRound(other, standing.cpu, standing.memory, standing.thermal, standing.disk, {}, {},
            rules, at(t), false)
                        .empty());
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits. The
// title and body are UTF-8.
struct Texts {
    const char* name;
    AlertKind kind;
    bool withTopProcess;
    const char* title;
    const char* body;
};

class AlertTextTest : public AlertEngineTest, public ::testing::WithParamInterface<Texts> { };

TEST_P(AlertTextTest, TitleBodyAndIdentifier)
{
    const Texts& t = GetParam();
    Readings r;
    // This half, like 97.5 °C and 250.5 % below, shows how ties are rounded: to the even
    // neighbour, giving 96, 98 and 250. Rounding halves up would give 97 and 251.
    r.cpu.totalUsage = 96.5;
    r.thermal.primaryCelsius = 97.5;
    // The first fan is at (5724.9 - 1000) / 5000 = 94.498 %, shown as 94 %, and its speed rounds
    // to 5725. The second, at 10 %, must not appear in the text.
    r.thermal.fans = {fan(5724.9, 1000, 6000), fan(1500)};
    r.memory.pressureLevel = MemoryPressureLevel::critical;
    r.memory.swapUsedBytes = 1'610'612'736; // 1.5 GiB
    // Disk space is shown in decimal units, 12.3 GB here, whereas swap and process memory use
    // binary ones: 2'147'483'648 bytes are 2.0 GB.
    r.disk.volumes.front().availableBytes = 12'345'678'901;
    if (t.withTopProcess) {
        // The markup characters in the name must reach the body unchanged; the engine's text is
        // expected without escaping.
        r.topCPU = ProcessSnapshot {.pid = 42, .name = QStringLiteral("a<b>&c"), .cpuPercent = 250.5};
        r.topMemory
            = ProcessSnapshot {.pid = 43, .name = QStringLiteral("浏览器"), .memoryBytes = 2'147'483'648};
    }
    AlertRuleConfig rules = allRulesOn();
    rules.diskLowGBThreshold = 20.9;
    // With these waits at one second, the five rules are all due by 10.75 s; memory needs ten
    // seconds and the disk five.
    rules.cpuDurationSeconds = rules.tempDurationSeconds = rules.fanDurationSeconds = 1;
    // Starts the breaches at 0 s; nothing can fire yet, so the result is dropped.
    evaluate(r, rules, 0);

    // The round returns alerts of other kinds too. Keeping the match in an optional lets a missing
    // alert fail at the assertion rather than at an access.
    std::optional<TriggeredAlert> alert;
    for (const TriggeredAlert& a : evaluate(r, rules, 10.75)) {
        if (a.kind == t.kind)
            alert = a;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, QString::fromUtf8(t.title));
    EXPECT_EQ(alert->body, QString::fromUtf8(t.body));
    // The id takes the whole seconds of the firing time, so 1800000010.75 ends as 1800000010,
    // while the timestamp keeps its fraction.
    EXPECT_EQ(alert->id, rawValue(t.kind) + QStringLiteral("-1800000010"));
    EXPECT_EQ(alert->timestamp, at(10.75));
}

INSTANTIATE_TEST_SUITE_P(EachKind, AlertTextTest,
    ::testing::Values(
        Texts {"CPU", AlertKind::highCPU, true, "CPU 持续高负载 (96%)", "主要占用：a<b>&c (250%)"},
        Texts {"CPUAlone", AlertKind::highCPU, false, "CPU 持续高负载 (96%)", "处理器持续处于高负载状态。"},
        Texts {
            "Temperature", AlertKind::highTemperature, true, "芯片温度过高 (98°C)", "当前高负载进程：a<b>&c"},
        Texts {"TemperatureAlone", AlertKind::highTemperature, false, "芯片温度过高 (98°C)",
            "SoC 持续高温，请注意散热或排查异常进程。"},
        Texts {"Fan", AlertKind::highFanSpeed, true, "风扇持续高转速 (5725 RPM)",
            "散热风扇转速已达上限 94% · 主要占用：a<b>&c"},
        Texts {"FanAlone", AlertKind::highFanSpeed, false, "风扇持续高转速 (5725 RPM)",
            "散热风扇转速已达上限 94%"},
        Texts {"Memory", AlertKind::memoryPressure, true, "内存压力严重 (Swap 1.5 GB)",
            "内存占用最高：浏览器 (2.0 GB)"},
        Texts {"MemoryAlone", AlertKind::memoryPressure, false, "内存压力严重 (Swap 1.5 GB)",
            "建议关闭部分高内存应用以避免系统卡顿。"},
        Texts {"Disk", AlertKind::lowDiskSpace, true, "磁盘可用空间不足 (12.3 GB)",
            "主磁盘 “系统盘” 剩余空间低于 20 GB，可能影响 Swap 与系统性能。"}),
    [](const ::testing::TestParamInfo<Texts>& param) { return std::string(param.param.name); });

// Fan percentages round differently from the CPU's: 2.5 becomes 3 here, where rounding to even
// would give 2.
TEST_F(AlertEngineTest, TheFanSpeedIsRoundedHalfAwayFromZeroAndANegativeSpeedShowsAsZero)
{
    AlertRuleConfig rules = allRulesOn();
    rules.fanDurationSeconds = 1;
    // Below zero, so that both 2.5 % and the -5 % of the fan at -50 RPM count as a breach.
    rules.fanThresholdPercent = -10;
    Readings r;
    // 2.5 % of the way from 0 to 1000 RPM.
    r.thermal.fans = {fan(25, 0, 1000)};
    evaluate(r, rules, 0);
    auto fired = evaluate(r, rules, 1);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired.front().body, QStringLiteral("散热风扇转速已达上限 3%"));

    // The first engine has just fired its fan rule and would stay silent during the cooldown.
    AlertEngine other(notifications, installedCopy);
    r.thermal.fans = {fan(-50, 0, 1000)};
    runRound(other, r.cpu, r.memory, r.thermal, r.disk, {}, {}, rules, at(0), false);
    fired = runRound(other, r.cpu, r.memory, r.thermal, r.disk, {}, {}, rules, at(1), false);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired.front().title, QStringLiteral("风扇持续高转速 (0 RPM)"));
}

// Rule order is the order in which allCases lists the kinds, for the returned alerts and the
// posted notifications alike.
TEST_F(AlertEngineTest, KindsFiringTogetherComeBackAndArePostedInRuleOrder)
{
    Readings r;
    for (AlertKind kind : allCases<AlertKind>())
        breach(r, kind);
    AlertRuleConfig rules = allRulesOn();
    rules.cpuDurationSeconds = rules.tempDurationSeconds = rules.fanDurationSeconds = 1;
    evaluate(r, rules, 0);

    // Memory has the longest wait, ten seconds, so this is the first round in which the five kinds
    // can fire together.
    const auto fired = evaluate(r, rules, 10);

    std::vector<AlertKind> kinds;
    for (const TriggeredAlert& a : fired)
        kinds.push_back(a.kind);
    const auto all = allCases<AlertKind>();
    EXPECT_EQ(kinds, std::vector<AlertKind>(all.begin(), all.end()));
    // An assertion rather than an expectation, because the loop indexes `posted` by the size of
    // `fired`.
    ASSERT_EQ(notifications.posted.size(), fired.size());
    for (std::size_t i = 0; i < fired.size(); ++i) {
        EXPECT_EQ(notifications.posted[i],
            (FakeNotificationCenter::Posted {fired[i].id, fired[i].title, fired[i].body}));
    }
}

// `posted` is the expected outcome: notifications are held back only when the switch is on and low
// power is reported.
struct Muting {
    bool muteSwitch;
    bool lowPower;
    bool posted;
};

class AlertMuteTest : public AlertEngineTest, public ::testing::WithParamInterface<Muting> { };

TEST_P(AlertMuteTest, MutedAlertsAreReturnedAndCountForTheCooldown)
{
    AlertRuleConfig rules = allRulesOn();
    rules.muteWhenLowPowerOrPresentation = GetParam().muteSwitch;
    Readings r;
    breach(r, AlertKind::highCPU);

    std::vector<double> times;
    for (double t = 0; t <= 400; ++t) {
        if (!evaluate(r, rules, t, GetParam().lowPower).empty())
            times.push_back(t);
    }

    // The times are the same for the four combinations. A muted firing starts the 300 s cooldown
    // too, so nothing is caught up on when muting ends.
    EXPECT_EQ(times, (std::vector<double> {30, 330}));
    EXPECT_EQ(notifications.posted.size(), GetParam().posted ? 2U : 0U);
}

INSTANTIATE_TEST_SUITE_P(SwitchAndLowPower, AlertMuteTest,
    ::testing::Values(Muting {true, true, false}, Muting {true, false, true}, Muting {false, true, true},
        Muting {false, false, true}));

// `notifies` is true for just one combination: installed and with its identifier.
struct Copy {
    bool installed;
    bool identifier;
    bool notifies;
};

class AlertDeliveryTest : public AlertEngineTest, public ::testing::WithParamInterface<Copy> { };

TEST_P(AlertDeliveryTest, OnlyAnInstalledCopyWithItsIdentityNotifies)
{
    installedCopy.installed = GetParam().installed;
    installedCopy.identifier = GetParam().identifier;
    AlertRuleConfig rules = allRulesOn();
    Readings r;
    breach(r, AlertKind::memoryPressure);

    // The permission request obeys the same condition as posting, so a copy that may not notify
    // does not ask either.
    engine.requestNotificationPermissionIfBundled();
    evaluate(r, rules, 0);
    const auto fired = evaluate(r, rules, 10);
    engine.sendTestNotification();

    EXPECT_EQ(fired.size(), 1U);
    EXPECT_EQ(notifications.authorizationRequests, GetParam().notifies ? 1 : 0);
    // The two posts are the memory alert and the test notification. The alert is still returned
    // when neither can be posted.
    EXPECT_EQ(notifications.posted.size(), GetParam().notifies ? 2U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Copies, AlertDeliveryTest,
    ::testing::Values(Copy {true, true, true}, Copy {true, false, false}, Copy {false, false, false},
        Copy {false, true, false}));

// The test notifications are sent halfway through a breach, so a change they made to a breach
// start or cooldown would show at 30 s.
TEST_F(AlertEngineTest, TheTestNotificationIsFixedAndLeavesTheRulesAlone)
{
    AlertRuleConfig rules = allRulesOn();
    Readings r;
    breach(r, AlertKind::highCPU);
    evaluate(r, rules, 0);

    engine.sendTestNotification();
    engine.sendTestNotification();

    ASSERT_EQ(notifications.posted.size(), 2U);
    // The id is "test-" and a lower-case UUID without braces; a new one each time keeps a second
    // test from having the id of the first.
    const QRegularExpression id(
        QStringLiteral("^test-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (const auto& posted : notifications.posted) {
        EXPECT_TRUE(id.match(posted.identifier).hasMatch()) << posted.identifier.toStdString();
        EXPECT_EQ(posted.title, QStringLiteral("Mireval 告警测试"));
        EXPECT_EQ(
            posted.body, QStringLiteral("通知通道运行正常。当系统持续过热或高负载时，你将收到类似提醒。"));
    }
    EXPECT_NE(notifications.posted[0].identifier, notifications.posted[1].identifier);
    // The breach that began at 0 s still fires at 30 s.
    EXPECT_EQ(evaluate(r, rules, 30).size(), 1U);
}

// Settings are not bounded when stored, so a hand-edited file can hold any number.

TEST_F(AlertEngineTest, AHugeCooldownFiresOnceAndNeverAgain)
{
    // The highest int64_t overflows when minutes become seconds. A wrapped, negative cooldown
    // would let the rule fire again at 31 s.
    AlertRuleConfig rules = allRulesOn();
    rules.cooldownMinutes = std::numeric_limits<int64_t>::max();
    Readings r;
    breach(r, AlertKind::highCPU);
    breach(r, AlertKind::lowDiskSpace);

    std::vector<AlertKind> fired;
    // 3'153'600'000 s. Added to `base` it still fits 64-bit nanoseconds, so the timestamp itself
    // does not overflow.
    constexpr double century = 100.0 * 365 * 24 * 3600;
    for (double t : {0.0, 30.0, 31.0, 3600.0, century}) {
        for (const TriggeredAlert& a : evaluate(r, rules, t))
            fired.push_back(a.kind);
    }

    // Both are due at 30 s, the first round after 0 s, and come in rule order. 3600 s also lies
    // beyond the disk rule's own 30-minute minimum.
    EXPECT_EQ(fired, (std::vector<AlertKind> {AlertKind::highCPU, AlertKind::lowDiskSpace}));
}

// A wait that wrapped to a negative number would count as over at once, so the rounds at 0 and 30
// s matter as much as the one a century later.
TEST_F(AlertEngineTest, AHugeDurationNeverFires)
{
    AlertRuleConfig rules = allRulesOn();
    rules.cpuDurationSeconds = rules.tempDurationSeconds = rules.fanDurationSeconds
        = std::numeric_limits<int64_t>::max();
    Readings r;
    breach(r, AlertKind::highCPU);
    breach(r, AlertKind::highTemperature);
    breach(r, AlertKind::highFanSpeed);

    constexpr double century = 100.0 * 365 * 24 * 3600;
    for (double t : {0.0, 30.0, century})
        EXPECT_TRUE(evaluate(r, rules, t).empty());
}

struct Threshold {
    const char* name;
    double value;
};

class NonFiniteThresholdTest : public AlertEngineTest, public ::testing::WithParamInterface<Threshold> { };

TEST_P(NonFiniteThresholdTest, TurnsItsRuleOffAndEndsABreach)
{
    const double value = GetParam().value;
    Readings r;
    for (AlertKind kind : allCases<AlertKind>())
        breach(r, kind);
    AlertRuleConfig rules = allRulesOn();
    rules.cpuDurationSeconds = rules.tempDurationSeconds = rules.fanDurationSeconds = 5;
    evaluate(r, rules, 0);

    // Memory pressure is judged by level and has no numeric threshold here, so it goes on working
    // and is the one kind allowed in the loop below.
    AlertRuleConfig broken = rules;
    broken.cpuThresholdPercent = broken.tempThresholdCelsius = broken.fanThresholdPercent
        = broken.diskLowGBThreshold = value;
    for (double t = 1; t <= 100; ++t) {
        for (const TriggeredAlert& a : evaluate(r, broken, t))
            EXPECT_EQ(a.kind, AlertKind::memoryPressure);
    }

    // Back to a usable threshold, each breach starts afresh.
    EXPECT_TRUE(evaluate(r, rules, 101).empty());
    // Had the start at 0 s survived, the four would have fired at 101 s already. They begin again
    // there and fire five seconds later. Memory is absent because it fired at 10 s and is in its
    // cooldown.
    std::vector<AlertKind> kinds;
    for (const TriggeredAlert& a : evaluate(r, rules, 106))
        kinds.push_back(a.kind);
    EXPECT_EQ(kinds,
        (std::vector<AlertKind> {AlertKind::highCPU, AlertKind::highTemperature, AlertKind::highFanSpeed,
            AlertKind::lowDiskSpace}));
}

// Each infinity would make some rule breach all the time if merely compared: a CPU load is above
// minus infinity, and free space is below plus infinity.
INSTANTIATE_TEST_SUITE_P(NotANumberAndInfinities, NonFiniteThresholdTest,
    ::testing::Values(Threshold {"NaN", std::numeric_limits<double>::quiet_NaN()},
        Threshold {"PlusInfinity", std::numeric_limits<double>::infinity()},
        Threshold {"MinusInfinity", -std::numeric_limits<double>::infinity()}),
    [](const ::testing::TestParamInfo<Threshold>& param) { return std::string(param.param.name); });

TEST_F(AlertEngineTest, AReadingThatIsNotANumberNeverBreaches)
{
    AlertRuleConfig rules = allRulesOn();
    // Any real number would be above -1000, so the silence comes from the NaN alone. 40 s outlasts
    // the waits of both rules.
    rules.cpuThresholdPercent = rules.tempThresholdCelsius = -1000;
    Readings r;
    r.cpu.totalUsage = std::numeric_limits<double>::quiet_NaN();
    r.thermal.primaryCelsius = std::numeric_limits<double>::quiet_NaN();
    for (double t = 0; t <= 40; ++t)
        EXPECT_TRUE(evaluate(r, rules, t).empty());
}

struct DiskThresholdText {
    double threshold;
    const char* shown;
};

class DiskThresholdTextTest : public AlertEngineTest,
                              public ::testing::WithParamInterface<DiskThresholdText> { };

TEST_P(DiskThresholdTextTest, ShowsTheIntegerPartOfAnyFiniteThreshold)
{
    AlertRuleConfig rules = allRulesOn();
    rules.diskLowGBThreshold = GetParam().threshold;
    Readings r;
    // Zero bytes free is below each threshold in the list, even 0.5.
    r.disk.volumes.front().availableBytes = 0;
    evaluate(r, rules, 0);
    const auto fired = evaluate(r, rules, 5);
    ASSERT_EQ(fired.size(), 1U);
    EXPECT_EQ(fired.front().body,
        QStringLiteral("主磁盘 “系统盘” 剩余空间低于 ") + QString::fromLatin1(GetParam().shown)
            + QStringLiteral(" GB，可能影响 Swap 与系统性能。"));
}

// The fraction is cut off, not rounded: 15.99 gives 15. 9.3e18 is just above the largest int64_t
// and 1e20 above the largest uint64_t, so a cast to an integer cannot produce these texts. The
// largest double must appear with all its digits, not in exponent form.
INSTANTIATE_TEST_SUITE_P(Thresholds, DiskThresholdTextTest,
    ::testing::Values(DiskThresholdText {15.99, "15"}, DiskThresholdText {0.5, "0"},
        DiskThresholdText {9.3e18, "9300000000000000000"}, DiskThresholdText {1e20, "100000000000000000000"},
        DiskThresholdText {std::numeric_limits<double>::max(),
            "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766"
            "8781"
            "715404589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440"
            "7586"
            "850845513394230458323690322294816580855933212334827479782620414472316873817718091929988125040402"
            "6184"
            "124858368"}));

} // namespace
