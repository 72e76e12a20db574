#include "engine/MetricsStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "models/AppSettings.h"
#include "platform/Clock.h"
#include "platform/DelayedCalls.h"
#include "platform/HostInfo.h"
#include "platform/RepeatingTimer.h"

// One line per published process scan, for tests that must know a scan has passed.
Q_LOGGING_CATEGORY(processScanLog, "mireval.processes", QtInfoMsg)

namespace {

// The panel shows live readings: never sample it slower than this.
constexpr double panelIntervalCapSeconds = 2.0;
// On battery or in the power-saving mode the interval is doubled, but at least this.
constexpr double throttledIntervalFloorSeconds = 3.0;
// The top-process lists hold this many rows.
constexpr int64_t topProcessLimit = 5;
// Long enough for an ended process to have left the process table.
constexpr std::chrono::milliseconds resampleAfterTermination {400};

bool contains(const std::vector<MenuBarModuleKind>& items, MenuBarModuleKind kind)
{
    return std::find(items.begin(), items.end(), kind) != items.end();
}

double usedMemoryPercent(const MemoryMetrics& memory)
{
    if (memory.totalBytes == 0)
        return 0;
    const double percent
        = static_cast<double>(memory.usedBytes) / static_cast<double>(memory.totalBytes) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

int64_t historyCapacityFor(int64_t historySamples)
{
    return std::clamp(
        historySamples, MetricsStore::minimumHistoryCapacity, MetricsStore::maximumHistoryCapacity);
}

} // namespace

MetricsStore::History::History(int64_t capacity)
    : cpu(capacity)
    , cpuSystem(capacity)
    , memory(capacity)
    , thermal(capacity)
    , fan(capacity)
    , gpu(capacity)
    , netDown(capacity)
    , netUp(capacity)
{
}

QString MetricsStore::collectorQueueLabel()
{
    return QStringLiteral("com.mireval.collector");
}

MetricsStore::MetricsStore(
    AppSettings& settings, MetricsStoreCollectors collectors, Services services, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_collectorQueue(services.collectorQueue)
    , m_delayedCalls(services.delayedCalls)
    , m_hostInfo(services.hostInfo)
    , m_clock(services.clock)
    , m_alertEngine(services.notifications, services.installedCopy)
    , m_cpu(CPUMetrics::empty())
    , m_memory(MemoryMetrics::empty())
    , m_thermal(ThermalMetrics::empty())
    , m_gpu(GPUMetrics::empty())
    , m_network(NetworkMetrics::empty())
    , m_disk(DiskMetrics::empty())
    , m_battery(BatteryMetrics::empty())
    , m_collectors(std::make_shared<MetricsStoreCollectors>(std::move(collectors)))
    , m_hardwareProfile(m_collectors->cpu->hardwareProfile())
    , m_historyCapacity(historyCapacityFor(settings.historySamples()))
    , m_history(m_historyCapacity)
    , m_sampling(std::make_shared<Sampling>())
{
    planDemand();
    // The timer's ticks start on the collector queue, so what they read must be current there
    // as soon as a setting is stored.
    connect(&m_settings, &AppSettings::layoutModeChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::compactShowNetworkChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::showGPUCardChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::showNetworkCardChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::showDiskCardChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::showBatteryCardChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::enabledModularItemsChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::singleIconItemsChanged, this, &MetricsStore::planDemand);
    connect(&m_settings, &AppSettings::alertRulesChanged, this, &MetricsStore::planDemand);
    // The settings announce a change once it is stored; the rebuild runs after the current work,
    // like every settings observer, and not at all once the store is gone.
    connect(
        &m_settings, &AppSettings::refreshIntervalChanged, this, [this] { rescheduleTimer(); },
        Qt::QueuedConnection);
    connect(
        &m_settings, &AppSettings::autoThrottleOnBatteryChanged, this, [this] { rescheduleTimer(); },
        Qt::QueuedConnection);
    // The subscription also hears the current value of each of the two settings once, so the
    // timer is rebuilt twice after the current work, whether or not start() has come by then.
    for (int setting = 0; setting < 2; ++setting)
        QMetaObject::invokeMethod(
            this, [this] { rescheduleTimer(); }, Qt::QueuedConnection);
}

MetricsStore::~MetricsStore() = default;

void MetricsStore::setPaused(bool paused)
{
    m_isPaused = paused;
    emit isPausedChanged(m_isPaused);
    rescheduleTimer();
}

void MetricsStore::setDashboardVisible(bool visible)
{
    setVisibility(&MetricsStore::m_isDashboardVisible, &MetricsStore::isDashboardVisibleChanged, visible);
}

void MetricsStore::setHUDVisible(bool visible)
{
    setVisibility(&MetricsStore::m_isHUDVisible, &MetricsStore::isHUDVisibleChanged, visible);
}

void MetricsStore::setVisibility(bool MetricsStore::*flag, void (MetricsStore::*changed)(bool), bool visible)
{
    if (this->*flag == visible)
        return;
    this->*flag = visible;
    emit(this->*changed)(visible);
    planDemand();
    rescheduleTimer();
    if (visible)
        sampleOnce(true);
}

void MetricsStore::start()
{
    m_alertEngine.requestNotificationPermissionIfBundled();
    sampleOnce(true);
    rescheduleTimer();
}

void MetricsStore::stop()
{
    m_timer.reset();
    m_collectionStop.request_stop();
    m_collectionStop = std::stop_source();
}

void MetricsStore::pauseForSleep()
{
    m_isSleeping = true;
    m_timer.reset();
}

void MetricsStore::resumeAfterWake()
{
    m_isSleeping = false;
    rescheduleTimer();
    sampleOnce(false);
}

double MetricsStore::computeEffectiveInterval() const
{
    const double base = rawValue(m_settings.refreshInterval());
    if (m_isDashboardVisible || m_isHUDVisible)
        return std::min(base, panelIntervalCapSeconds);
    // Before the first battery reading the empty record has no battery: not on battery.
    const bool onBattery = m_battery.isPresent && !m_battery.isPluggedIn;
    if (m_settings.autoThrottleOnBattery() && (onBattery || m_hostInfo.isLowPowerModeEnabled()))
        return std::max(base * 2, throttledIntervalFloorSeconds);
    return base;
}

void MetricsStore::rescheduleTimer()
{
    // Never adjusted in place: the old timer goes, and a new one starts a fresh phase.
    m_timer.reset();
    if (m_isPaused || m_isSleeping)
        return;
    m_effectiveIntervalSeconds = computeEffectiveInterval();
    emit effectiveIntervalSecondsChanged(m_effectiveIntervalSeconds);
    const auto interval = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double>(m_effectiveIntervalSeconds));
    // The timer runs on the collector queue: a tick wakes the main thread only with its batch.
    m_timer = m_collectorQueue.startRepeating(this, interval,
        [this, collectors = m_collectors, sampling = m_sampling,
            stop = m_collectionStop.get_token()]() -> SerialExecutor::HandBack {
            const std::optional<CollectionDemand> demand = sampling->startTick(false);
            if (!demand)
                return {};
            return collectAndHandBack(this, *collectors, *demand, stop);
        });
}

MetricsStore::CollectionDemand MetricsStore::buildDemand(bool fifthTick) const
{
    const bool panel = m_isDashboardVisible || m_isHUDVisible;
    const MenuBarLayoutMode layout = m_settings.layoutMode();
    const auto inBar = [&](MenuBarModuleKind kind) {
        switch (layout) {
        case MenuBarLayoutMode::modular:
            return contains(m_settings.enabledModularItems(), kind);
        case MenuBarLayoutMode::singleIcon:
            return contains(m_settings.singleIconItems(), kind);
        case MenuBarLayoutMode::compactStack:
            return false;
        }
        return false;
    };

    CollectionDemand demand;
    demand.pollGPU = (panel && m_settings.showGPUCard()) || inBar(MenuBarModuleKind::gpu);
    demand.pollNetwork = (panel && m_settings.showNetworkCard())
        || (layout == MenuBarLayoutMode::compactStack && m_settings.compactShowNetwork())
        || inBar(MenuBarModuleKind::network);
    demand.pollDisk
        = (panel && m_settings.showDiskCard()) || (fifthTick && m_settings.alertRules().diskAlertEnabled);
    demand.pollBattery
        = (panel && m_settings.showBatteryCard()) || inBar(MenuBarModuleKind::battery) || fifthTick;
    demand.pollProcesses = m_isDashboardVisible;
    return demand;
}

void MetricsStore::planDemand()
{
    m_sampling->setOrdinaryDemand(buildDemand(false), buildDemand(true));
}

std::optional<MetricsStore::CollectionDemand> MetricsStore::Sampling::startTick(bool forceAll)
{
    // Single flight: a request while a sample runs is dropped, not queued and not counted.
    const std::lock_guard lock(m_lock);
    if (m_inFlight)
        return std::nullopt;
    m_inFlight = true;
    ++m_tickCount;
    if (forceAll)
        return CollectionDemand {true, true, true, true, true};
    return m_tickCount % 5 == 0 ? m_fifth : m_plain;
}

void MetricsStore::Sampling::finishTick()
{
    const std::lock_guard lock(m_lock);
    m_inFlight = false;
}

void MetricsStore::Sampling::setOrdinaryDemand(CollectionDemand plain, CollectionDemand fifth)
{
    const std::lock_guard lock(m_lock);
    m_plain = plain;
    m_fifth = fifth;
}

void MetricsStore::sampleOnce(bool forceAll)
{
    const std::optional<CollectionDemand> demand = m_sampling->startTick(forceAll);
    if (!demand)
        return;
    // The job keeps the collectors alive; its hand-back is dropped once the store is gone.
    m_collectorQueue.submit(this,
        [this, collectors = m_collectors, demand = *demand, stop = m_collectionStop.get_token()]()
            -> SerialExecutor::HandBack { return collectAndHandBack(this, *collectors, demand, stop); });
}

SerialExecutor::HandBack MetricsStore::collectAndHandBack(MetricsStore* store,
    MetricsStoreCollectors& collectors, CollectionDemand demand, const std::stop_token& stop)
{
    // Runs on the collector queue, where the store may be gone: only the hand-back touches it.
    std::optional<RawSampleBatch> batch = collect(collectors, demand, stop);
    if (!batch)
        return [store] { store->m_sampling->finishTick(); };
    return [store, batch = std::move(*batch)]() mutable { store->apply(std::move(batch)); };
}

std::optional<MetricsStore::RawSampleBatch> MetricsStore::collect(
    MetricsStoreCollectors& collectors, CollectionDemand demand, const std::stop_token& stop)
{
    RawSampleBatch batch;
    batch.cpu = collectors.cpu->sample();
    batch.memory = collectors.memory->sample();
    batch.thermal = collectors.thermal->sample();
    if (demand.pollGPU)
        batch.gpu = collectors.gpu->sample();
    if (demand.pollNetwork)
        batch.network = collectors.network->sample();
    if (demand.pollDisk)
        batch.disk = collectors.disk->sample();
    if (demand.pollBattery)
        batch.battery = collectors.battery->sample();
    if (demand.pollProcesses) {
        // The longest reading by far, with a few hundred processes or more.
        batch.processes = collectors.process->sampleTopProcesses(topProcessLimit, stop);
    }
    if (stop.stop_requested())
        return std::nullopt;
    return batch;
}

void MetricsStore::apply(RawSampleBatch batch)
{
    m_sampling->finishTick();

    m_cpu = std::move(batch.cpu);
    emit cpuChanged(m_cpu);
    m_memory = std::move(batch.memory);
    emit memoryChanged(m_memory);
    m_thermal = std::move(batch.thermal);
    emit thermalChanged(m_thermal);
    if (batch.gpu) {
        m_gpu = std::move(*batch.gpu);
        emit gpuChanged(m_gpu);
    }
    if (batch.network) {
        m_network = std::move(*batch.network);
        emit networkChanged(m_network);
    }
    if (batch.disk) {
        m_disk = std::move(*batch.disk);
        emit diskChanged(m_disk);
    }
    if (batch.battery) {
        const bool wasPluggedIn = m_battery.isPluggedIn;
        m_battery = std::move(*batch.battery);
        emit batteryChanged(m_battery);
        // The new interval follows from the record just published.
        if (m_battery.isPluggedIn != wasPluggedIn)
            rescheduleTimer();
    }
    if (batch.processes)
        publishProcesses(std::move(*batch.processes));

    // A family that was not read, or a reading without the value, leaves no mark in its series.
    m_history.cpu.append(m_cpu.totalUsage);
    m_history.cpuSystem.append(m_cpu.systemUsage);
    m_history.memory.append(usedMemoryPercent(m_memory));
    if (m_thermal.primaryCelsius)
        m_history.thermal.append(*m_thermal.primaryCelsius);
    if (const std::optional<FanReading> fan = m_thermal.primaryFan())
        m_history.fan.append(fan->currentRPM);
    if (batch.gpu && m_gpu.deviceUtilization)
        m_history.gpu.append(*m_gpu.deviceUtilization);
    if (batch.network) {
        m_history.netDown.append(m_network.downloadBytesPerSec);
        m_history.netUp.append(m_network.uploadBytesPerSec);
    }

    m_cpuHistory = m_history.cpu.elements();
    emit cpuHistoryChanged(m_cpuHistory);
    m_cpuSystemHistory = m_history.cpuSystem.elements();
    emit cpuSystemHistoryChanged(m_cpuSystemHistory);
    m_memoryHistory = m_history.memory.elements();
    emit memoryHistoryChanged(m_memoryHistory);
    m_thermalHistory = m_history.thermal.elements();
    emit thermalHistoryChanged(m_thermalHistory);
    m_fanHistory = m_history.fan.elements();
    emit fanHistoryChanged(m_fanHistory);
    m_gpuHistory = m_history.gpu.elements();
    emit gpuHistoryChanged(m_gpuHistory);
    m_netDownHistory = m_history.netDown.elements();
    emit netDownHistoryChanged(m_netDownHistory);
    m_netUpHistory = m_history.netUp.elements();
    emit netUpHistoryChanged(m_netUpHistory);

    judgeAlerts();

    if (m_onMetricsUpdated)
        m_onMetricsUpdated();
}

void MetricsStore::publishProcesses(ProcessCollector::TopProcesses top)
{
    m_lastProcessScanSeconds = m_clock.absoluteSeconds();
    qCDebug(processScanLog) << "process scan published";
    m_topCPUProcesses = std::move(top.topCPU);
    emit topCPUProcessesChanged(m_topCPUProcesses);
    m_topMemoryProcesses = std::move(top.topMemory);
    emit topMemoryProcessesChanged(m_topMemoryProcesses);
}

void MetricsStore::judgeAlerts()
{
    // The disk record may be several ticks old; the engine posts on its own.
    const AlertRuleConfig rules = m_settings.alertRules();
    const Timestamp now = m_clock.now();
    std::vector<AlertEngine::Firing> firings
        = m_alertEngine.checkRules(m_cpu, m_memory, m_thermal, m_disk, rules, now);
    // Processes are scanned only while the dashboard is open: an alert that names one scans once
    // first rather than name whatever an old scan found.
    const bool fresh = m_lastProcessScanSeconds
        && m_clock.absoluteSeconds() - *m_lastProcessScanSeconds <= m_effectiveIntervalSeconds;
    if (firings.empty()) {
        // A share is measured between two scans: a breach whose alert names the busiest process
        // scans once as it begins, so that the scan when it fires measures the share over the
        // breach. One scan per breach, no standing cost.
        const auto kinds = allCases<AlertKind>();
        const bool breachBegins = std::any_of(kinds.begin(), kinds.end(), [&](AlertKind kind) {
            return AlertEngine::namesTopProcessByShare(kind) && m_alertEngine.breachStart(kind) == now;
        });
        if (breachBegins && !fresh)
            scanProcesses(ProcessCollector::shareInterval, {});
        return;
    }
    const bool namesProcess = std::any_of(firings.begin(), firings.end(),
        [](const AlertEngine::Firing& firing) { return AlertEngine::namesTopProcess(firing.kind); });
    if (!namesProcess || fresh) {
        postAlertsNamingTopProcesses(firings, m_cpu, m_memory, m_thermal, m_disk, rules, now);
        return;
    }
    // The share over the whole breach, from the scan taken as it began (or a later one), with room
    // for the ticks' and the scans' own delays.
    double longestInterval = ProcessCollector::shareInterval;
    for (const AlertEngine::Firing& firing : firings) {
        if (const auto start = m_alertEngine.breachStart(firing.kind);
            start && AlertEngine::namesTopProcessByShare(firing.kind)) {
            longestInterval = std::max(longestInterval,
                std::chrono::duration<double>(now - *start).count() + 2 * m_effectiveIntervalSeconds + 1);
        }
    }
    scanProcesses(longestInterval,
        [this, firings = std::move(firings), cpu = m_cpu, memory = m_memory, thermal = m_thermal,
            disk = m_disk, rules,
            now] { postAlertsNamingTopProcesses(firings, cpu, memory, thermal, disk, rules, now); });
}

void MetricsStore::scanProcesses(double longestInterval, std::function<void()> then)
{
    m_collectorQueue.submit(this,
        [this, collectors = m_collectors, longestInterval, then = std::move(then),
            stop = m_collectionStop.get_token()]() mutable -> SerialExecutor::HandBack {
            ProcessCollector::TopProcesses top
                = collectors->process->sampleTopProcesses(topProcessLimit, stop, longestInterval);
            if (stop.stop_requested())
                return {};
            return [this, top = std::move(top), then = std::move(then)]() mutable {
                publishProcesses(std::move(top));
                if (then)
                    then();
            };
        });
}

void MetricsStore::postAlertsNamingTopProcesses(const std::vector<AlertEngine::Firing>& firings,
    const CPUMetrics& cpu, const MemoryMetrics& memory, const ThermalMetrics& thermal,
    const DiskMetrics& disk, const AlertRuleConfig& rules, Timestamp now)
{
    // A process is named only by what its scan measured: a share of 0 was not measured (the first
    // scan after a long pause measures none) or is no cause of the load.
    std::optional<ProcessSnapshot> topCPU;
    if (!m_topCPUProcesses.empty() && m_topCPUProcesses.front().cpuPercent > 0)
        topCPU = m_topCPUProcesses.front();
    std::optional<ProcessSnapshot> topMemory;
    if (!m_topMemoryProcesses.empty())
        topMemory = m_topMemoryProcesses.front();
    m_alertEngine.postAlerts(firings, cpu, memory, thermal, disk, topCPU, topMemory, rules, now,
        m_hostInfo.isLowPowerModeEnabled());
}

MetricSeverity MetricsStore::cpuSeverity() const
{
    const double threshold = m_settings.alertRules().cpuThresholdPercent;
    const double usage = m_cpu.totalUsage;
    if (usage >= threshold)
        return MetricSeverity::critical;
    if (usage >= std::max(threshold - 12, 70.0))
        return MetricSeverity::warning;
    return MetricSeverity::normal;
}

MetricSeverity MetricsStore::memorySeverity() const
{
    if (m_memory.pressureLevel == MemoryPressureLevel::critical)
        return MetricSeverity::critical;
    if (m_memory.pressureLevel == MemoryPressureLevel::warning || m_memory.usedPercent() >= 90)
        return MetricSeverity::warning;
    return MetricSeverity::normal;
}

MetricSeverity MetricsStore::thermalSeverity() const
{
    const double threshold = m_settings.alertRules().tempThresholdCelsius;
    const std::optional<double> celsius = m_thermal.primaryCelsius;
    if (m_thermal.thermalState == ThermalHealthState::critical || (celsius && *celsius >= threshold))
        return MetricSeverity::critical;
    if (celsius && *celsius >= std::clamp(threshold - 12, 65.0, 72.0))
        return MetricSeverity::warning;
    return severity(m_thermal.thermalState);
}

MetricSeverity MetricsStore::fanSeverity() const
{
    const std::optional<FanReading> fan = m_thermal.primaryFan();
    if (!fan)
        return MetricSeverity::normal;
    const double threshold = m_settings.alertRules().fanThresholdPercent;
    const double percent = fan->speedPercent();
    if (percent >= threshold)
        return MetricSeverity::critical;
    if (percent >= std::max(threshold - 20, 55.0))
        return MetricSeverity::warning;
    return MetricSeverity::normal;
}

MetricSeverity MetricsStore::overallSeverity() const
{
    return std::max({cpuSeverity(), memorySeverity(), thermalSeverity()});
}

MetricsStore::IconReader MetricsStore::applicationIconReader() const
{
    // The collectors stay as long as the reader does, also past the store.
    return [collectors = m_collectors](const QString& iconName, const QString& themeName, int pixels) {
        return collectors->process->applicationIconImage(iconName, themeName, pixels);
    };
}

std::optional<ProcessActionError> MetricsStore::terminateProcess(const ProcessSnapshot& process, bool force)
{
    // The termination rule keeps no state that a scan on the collector queue writes unguarded.
    if (std::optional<ProcessActionError> error = m_collectors->process->terminate(process, force))
        return error;
    m_delayedCalls.callAfter(resampleAfterTermination, this, [this] { sampleOnce(true); });
    return std::nullopt;
}
