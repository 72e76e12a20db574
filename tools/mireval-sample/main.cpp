// mireval-sample: reads every metric family twice, one second apart, through the real Linux
// backends, and prints the second reading as JSON on standard output.

#include <chrono>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/MetricsStoreCollectors.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

// Turns one set of metric readings into a single JSON document. main builds one set of collectors
// over the platform, samples them all twice and hands the second results, plus the hardware
// profile, to the toJson overload that fits each type. The overloads keep no state of their own
// and share isoDate, number and optional for times, byte counts and values that may be absent.
// Whatever carries over between the two readings lives in the collectors, so both readings must go
// through the same set.
QString isoDate(Timestamp t)
{
    // The cast drops whatever is below a millisecond: 1.2345678 s after the epoch becomes 1234 and
    // prints as 1970-01-01T00:00:01.234Z. The result is right only while Timestamp counts from the
    // Unix epoch, as fromMSecsSinceEpoch does.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// JSON numbers are doubles: byte counts above 2^53 lose their last digits, which a check by eye
// does not notice.
QJsonValue number(uint64_t v)
{
    // QJsonValue has no constructor for unsigned 64-bit integers, so the conversion has to be
    // spelled out. 9007199254740993 (2^53 + 1), for example, comes out as 9007199254740992.
    return static_cast<double>(v);
}

// An empty optional becomes null, not 0 and not a missing key, so a measured zero stays distinct
// from no measurement. T must convert to double, so optional text cannot go through here.
template<typename T> QJsonValue optional(const std::optional<T>& v)
{
    if (!v)
        return QJsonValue::Null;
    // Decided at compile time for each T. Both branches end in a double; the split keeps byte
    // counts on the same path as those that are not optional.
    if constexpr (std::is_same_v<T, uint64_t>)
        return number(*v);
    else
        return static_cast<double>(*v);
}

QJsonObject toJson(const HardwareProfile& p)
{
    QJsonArray tiers;
    for (const auto& t : p.perfTiers)
        tiers.append(QJsonObject {{QStringLiteral("id"), static_cast<double>(t.id)},
            {QStringLiteral("rawName"), t.rawName}, {QStringLiteral("displayName"), t.displayName},
            {QStringLiteral("coreCount"), static_cast<double>(t.coreCount)}});
    return {{QStringLiteral("chipName"), p.chipName}, {QStringLiteral("modelIdentifier"), p.modelIdentifier},
        {QStringLiteral("totalCores"), static_cast<double>(p.totalCores)},
        {QStringLiteral("perfTiers"), tiers},
        {QStringLiteral("totalMemoryBytes"), number(p.totalMemoryBytes)},
        {QStringLiteral("isAppleSilicon"), p.isAppleSilicon}};
}

// Cores appear twice: each tier lists only the ids of its cores, while the figures for each core
// stand once in allCores. A reader of the output joins the two by id.
QJsonObject toJson(const CPUMetrics& m)
{
    QJsonArray tiers;
    for (const auto& t : m.coreTiers) {
        // Starts afresh for each tier. With tiers of cores 0, 1 and 2, 3 the lists are [0, 1] and
        // [2, 3]; an array declared outside the loop would give the second tier all four.
        QJsonArray cores;
        for (const auto& c : t.cores)
            cores.append(static_cast<double>(c.id));
        tiers.append(
            QJsonObject {{QStringLiteral("id"), static_cast<double>(t.id)}, {QStringLiteral("name"), t.name},
                {QStringLiteral("averagePercent"), t.averagePercent}, {QStringLiteral("cores"), cores}});
    }
    QJsonArray cores;
    for (const auto& c : m.allCores)
        cores.append(QJsonObject {{QStringLiteral("id"), static_cast<double>(c.id)},
            {QStringLiteral("usagePercent"), c.usagePercent}, {QStringLiteral("userPercent"), c.userPercent},
            {QStringLiteral("systemPercent"), c.systemPercent}});
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)}, {QStringLiteral("totalUsage"), m.totalUsage},
        {QStringLiteral("userUsage"), m.userUsage}, {QStringLiteral("systemUsage"), m.systemUsage},
        {QStringLiteral("idleUsage"), m.idleUsage}, {QStringLiteral("loadAverage1m"), m.loadAverage1m},
        {QStringLiteral("loadAverage5m"), m.loadAverage5m},
        {QStringLiteral("loadAverage15m"), m.loadAverage15m},
        {QStringLiteral("uptimeSeconds"), m.uptimeSeconds}, {QStringLiteral("coreTiers"), tiers},
        {QStringLiteral("allCores"), cores}};
}

// usedPercent is asked of the reading itself, so its formula is not repeated here and cannot drift
// from the one in MemoryMetrics.
QJsonObject toJson(const MemoryMetrics& m)
{
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)},
        {QStringLiteral("totalBytes"), number(m.totalBytes)},
        {QStringLiteral("usedBytes"), number(m.usedBytes)}, {QStringLiteral("appBytes"), number(m.appBytes)},
        {QStringLiteral("wiredBytes"), number(m.wiredBytes)},
        {QStringLiteral("compressedBytes"), number(m.compressedBytes)},
        {QStringLiteral("cachedBytes"), number(m.cachedBytes)},
        {QStringLiteral("freeBytes"), number(m.freeBytes)},
        {QStringLiteral("swapUsedBytes"), number(m.swapUsedBytes)},
        {QStringLiteral("swapTotalBytes"), number(m.swapTotalBytes)},
        {QStringLiteral("pressureLevel"), label(m.pressureLevel)},
        {QStringLiteral("pressurePercent"), m.pressurePercent},
        {QStringLiteral("usedPercent"), m.usedPercent()}};
}

// The two summary temperatures can be null, but the lists cannot: with no sensors or fans the
// loops add nothing and the output shows an empty array.
QJsonObject toJson(const ThermalMetrics& m)
{
    QJsonArray sensors;
    for (const auto& s : m.sensors)
        sensors.append(QJsonObject {{QStringLiteral("id"), s.id}, {QStringLiteral("name"), s.name},
            {QStringLiteral("category"), rawValue(s.category)}, {QStringLiteral("celsius"), s.celsius},
            {QStringLiteral("source"), s.source}});
    QJsonArray fans;
    for (const auto& f : m.fans)
        fans.append(
            QJsonObject {{QStringLiteral("id"), static_cast<double>(f.id)}, {QStringLiteral("name"), f.name},
                {QStringLiteral("currentRPM"), f.currentRPM}, {QStringLiteral("minRPM"), f.minRPM},
                {QStringLiteral("maxRPM"), f.maxRPM}, {QStringLiteral("speedPercent"), f.speedPercent()}});
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)},
        {QStringLiteral("primaryCelsius"), optional(m.primaryCelsius)},
        {QStringLiteral("maxCelsius"), optional(m.maxCelsius)}, {QStringLiteral("sensors"), sensors},
        {QStringLiteral("fans"), fans}, {QStringLiteral("thermalState"), label(m.thermalState)}};
}

// Each optional is converted by itself, so one figure can be null while its neighbours hold
// values.
QJsonObject toJson(const GPUMetrics& m)
{
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)}, {QStringLiteral("modelName"), m.modelName},
        {QStringLiteral("deviceUtilization"), optional(m.deviceUtilization)},
        {QStringLiteral("rendererUtilization"), optional(m.rendererUtilization)},
        {QStringLiteral("tilerUtilization"), optional(m.tilerUtilization)},
        {QStringLiteral("inUseMemoryBytes"), optional(m.inUseMemoryBytes)},
        {QStringLiteral("allocatedMemoryBytes"), optional(m.allocatedMemoryBytes)}};
}

QJsonObject toJson(const NetworkMetrics& m)
{
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)},
        {QStringLiteral("activeInterface"), m.activeInterface}, {QStringLiteral("localIP"), m.localIP},
        {QStringLiteral("downloadBytesPerSec"), m.downloadBytesPerSec},
        {QStringLiteral("uploadBytesPerSec"), m.uploadBytesPerSec},
        {QStringLiteral("sessionDownloadedBytes"), number(m.sessionDownloadedBytes)},
        {QStringLiteral("sessionUploadedBytes"), number(m.sessionUploadedBytes)}};
}

QJsonObject toJson(const DiskMetrics& m)
{
    QJsonArray volumes;
    for (const auto& v : m.volumes)
        volumes.append(QJsonObject {{QStringLiteral("id"), v.id}, {QStringLiteral("name"), v.name},
            {QStringLiteral("mountPath"), v.mountPath}, {QStringLiteral("totalBytes"), number(v.totalBytes)},
            {QStringLiteral("availableBytes"), number(v.availableBytes)},
            {QStringLiteral("isRoot"), v.isRoot}, {QStringLiteral("usedPercent"), v.usedPercent()}});
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)},
        {QStringLiteral("readBytesPerSec"), m.readBytesPerSec},
        {QStringLiteral("writeBytesPerSec"), m.writeBytesPerSec}, {QStringLiteral("volumes"), volumes}};
}

// The fields are written whatever isPresent says. When it is false, the plain ones, such as
// chargePercent, still show what the reading holds, so look at isPresent first.
QJsonObject toJson(const BatteryMetrics& m)
{
    return {{QStringLiteral("timestamp"), isoDate(m.timestamp)}, {QStringLiteral("isPresent"), m.isPresent},
        {QStringLiteral("chargePercent"), m.chargePercent}, {QStringLiteral("isCharging"), m.isCharging},
        {QStringLiteral("isPluggedIn"), m.isPluggedIn},
        {QStringLiteral("powerWatts"), optional(m.powerWatts)},
        {QStringLiteral("adapterWatts"), optional(m.adapterWatts)},
        {QStringLiteral("cycleCount"), optional(m.cycleCount)},
        {QStringLiteral("healthPercent"), optional(m.healthPercent)},
        {QStringLiteral("temperatureCelsius"), optional(m.temperatureCelsius)},
        {QStringLiteral("timeRemainingMinutes"), optional(m.timeRemainingMinutes)}};
}

// Keeps the order of the rows. It runs once for each ranking, so a process that is in both lists
// is printed in both.
QJsonArray toJson(const std::vector<ProcessSnapshot>& rows)
{
    QJsonArray out;
    for (const auto& p : rows)
        out.append(QJsonObject {{QStringLiteral("pid"), p.pid}, {QStringLiteral("name"), p.name},
            {QStringLiteral("bundleIdentifier"),
                p.bundleIdentifier ? QJsonValue(*p.bundleIdentifier) : QJsonValue::Null},
            {QStringLiteral("cpuPercent"), p.cpuPercent},
            {QStringLiteral("memoryBytes"), number(p.memoryBytes)},
            {QStringLiteral("isProtected"), p.isProtected}});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // The event loop is never run, so each sample() has to deliver its reading as its return
    // value; anything that waits for a queued signal would not arrive.
    QCoreApplication app(argc, argv);
    // Declared before the collectors built over it, and therefore destroyed after them.
    LinuxPlatform platform(LinuxRoots::fromEnvironment());

    const MetricsStoreCollectors c = MetricsStoreCollectors::over(platform);

    // The first reading only sets the baselines of the rates and shares.
    auto readAll = [&] {
        // The braces matter: they guarantee evaluation from left to right, so the processor is
        // sampled first and the processes last. Parentheses would leave the order open.
        return std::tuple {c.cpu->sample(), c.memory->sample(), c.thermal->sample(), c.gpu->sample(),
            c.network->sample(), c.disk->sample(), c.battery->sample(), c.process->sampleTopProcesses(5)};
    };
    readAll();
    // Gives the counters time to move. Without the pause the second reading would compare two
    // nearly identical states; the span can be slightly over a second, as sleep_for waits at least
    // that long.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The names are bound by position and must follow the order in readAll. Swapping m and t would
    // still compile, because toJson is chosen by type, but would print the temperatures under
    // "memory".
    const auto [cpu, m, t, g, n, d, b, top] = readAll();

    // QJsonObject sorts its keys, so the order here does not show: the output begins with battery,
    // cpu, disk.
    const QJsonObject out {{QStringLiteral("hardwareProfile"), toJson(c.cpu->hardwareProfile())},
        {QStringLiteral("cpu"), toJson(cpu)}, {QStringLiteral("memory"), toJson(m)},
        {QStringLiteral("thermal"), toJson(t)}, {QStringLiteral("gpu"), toJson(g)},
        {QStringLiteral("network"), toJson(n)}, {QStringLiteral("disk"), toJson(d)},
        {QStringLiteral("battery"), toJson(b)}, {QStringLiteral("topCPUProcesses"), toJson(top.topCPU)},
        {QStringLiteral("topMemoryProcesses"), toJson(top.topMemory)}};
    // JSON has no form for not-a-number or infinity, and Qt writes such doubles as null. A null
    // can therefore also come from a value that was present but not finite.
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // The indented text already ends with a line break, so none is added.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    return 0;
}
