#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "collectors/ProcessActionError.h"
#include "engine/AlertEngine.h"
#include "engine/MetricsStoreCollectors.h"
#include "models/BatteryMetrics.h"
#include "models/CPUMetrics.h"
#include "models/DiskMetrics.h"
#include "models/GPUMetrics.h"
#include "models/HardwareProfile.h"
#include "models/MemoryMetrics.h"
#include "models/MetricSeverity.h"
#include "models/NetworkMetrics.h"
#include "models/ProcessSnapshot.h"
#include "models/RingBuffer.h"
#include "models/ThermalMetrics.h"
#include "platform/SerialExecutor.h"

class AppSettings;
class Clock;
class DelayedCalls;
class HostInfo;
class InstalledCopy;
class NotificationCenter;

// The one store of readings: samples the collectors on the collector queue, publishes the
// latest record of every family, the busiest processes and eight history series, grades the
// readings and keeps the sampling timer in step with what is on screen, the power source, pause
// and sleep. Lives on the main thread; every member is for the main thread only, except the
// sampling state its timer shares with the collector queue. Each published
// value is assigned and then announced by its signal, on every assignment, also of an equal value.
class MetricsStore final : public QObject {
    Q_OBJECT

public:
    // What the store runs on. Each must outlive the store; the collector queue is one made with
    // collectorQueueLabel().
    struct Services {
        SerialExecutor& collectorQueue;
        DelayedCalls& delayedCalls;
        const HostInfo& hostInfo;
        const Clock& clock;
        NotificationCenter& notifications;
        const InstalledCopy& installedCopy;
    };

    // The name of the serial queue the collectors run on.
    static QString collectorQueueLabel();

    // Histories keep at least this many samples, whatever the settings say.
    static constexpr int64_t minimumHistoryCapacity = 30;
    // ... and at most this many: a stored value is not bounded, and each sample of every series is
    // copied out on every tick.
    static constexpr int64_t maximumHistoryCapacity = 3600;

    // Takes the collectors; the history capacity is read from `settings` once, here. Nothing is
    // sampled and no timer runs until start().
    MetricsStore(AppSettings& settings, MetricsStoreCollectors collectors, Services services,
        QObject* parent = nullptr);
    ~MetricsStore() override;

    MetricsStore(const MetricsStore&) = delete;
    MetricsStore& operator=(const MetricsStore&) = delete;

    AppSettings& settings() const { return m_settings; }
    const HardwareProfile& hardwareProfile() const { return m_hardwareProfile; }
    AlertEngine& alertEngine() { return m_alertEngine; }

    const CPUMetrics& cpu() const { return m_cpu; }
    const MemoryMetrics& memory() const { return m_memory; }
    const ThermalMetrics& thermal() const { return m_thermal; }
    const GPUMetrics& gpu() const { return m_gpu; }
    const NetworkMetrics& network() const { return m_network; }
    const DiskMetrics& disk() const { return m_disk; }
    const BatteryMetrics& battery() const { return m_battery; }
    const std::vector<ProcessSnapshot>& topCPUProcesses() const { return m_topCPUProcesses; }
    const std::vector<ProcessSnapshot>& topMemoryProcesses() const { return m_topMemoryProcesses; }

    const std::vector<double>& cpuHistory() const { return m_cpuHistory; }
    const std::vector<double>& cpuSystemHistory() const { return m_cpuSystemHistory; }
    const std::vector<double>& memoryHistory() const { return m_memoryHistory; }
    const std::vector<double>& thermalHistory() const { return m_thermalHistory; }
    const std::vector<double>& fanHistory() const { return m_fanHistory; }
    const std::vector<double>& gpuHistory() const { return m_gpuHistory; }
    const std::vector<double>& netDownHistory() const { return m_netDownHistory; }
    const std::vector<double>& netUpHistory() const { return m_netUpHistory; }

    // The capacity of each history buffer.
    int64_t historyCapacity() const { return m_historyCapacity; }

    bool isPaused() const { return m_isPaused; }
    bool isDashboardVisible() const { return m_isDashboardVisible; }
    bool isHUDVisible() const { return m_isHUDVisible; }
    // The interval the timer last ran at, in seconds.
    double effectiveIntervalSeconds() const { return m_effectiveIntervalSeconds; }

    // Every assignment, also of the current value, rebuilds the timer (pausing cancels it).
    void setPaused(bool paused);
    // Showing the dashboard or the HUD rebuilds the timer and takes a full sample; hiding rebuilds
    // the timer. Setting the current value does nothing.
    void setDashboardVisible(bool visible);
    void setHUDVisible(bool visible);

    // Asks for notification permission, takes a full sample and starts the timer. Once, at launch.
    void start();
    // Cancels the timer, and cuts short a sample still being collected (the quit that follows
    // waits for the collector queue); any later rescheduling builds a new timer.
    void stop();
    // The system is about to sleep: no timer until resumeAfterWake().
    void pauseForSleep();
    // The system woke: the timer is rebuilt (unless paused) and one ordinary sample taken.
    void resumeAfterWake();

    // Takes one sample unless one is still in flight, in which case the request is dropped.
    // `forceAll` reads every family.
    void sampleOnce(bool forceAll);

    // Called after each applied sample.
    void setOnMetricsUpdated(std::function<void()> callback) { m_onMetricsUpdated = std::move(callback); }
    const std::function<void()>& onMetricsUpdated() const { return m_onMetricsUpdated; }

    // Grades of the current readings against the alert thresholds of the settings.
    MetricSeverity cpuSeverity() const;
    MetricSeverity memorySeverity() const;
    MetricSeverity thermalSeverity() const;
    MetricSeverity fanSeverity() const;
    // The highest of the processor, memory and thermal grades; the fan is left out.
    MetricSeverity overallSeverity() const;

    // Reads the image of a row's application icon (ProcessCollector::applicationIconImage): slow,
    // for a thread of the caller's own. Safe on any thread; it keeps the collectors (not the
    // platform under them) for as long as it is kept.
    using IconReader = std::function<std::optional<Workspace::IconImage>(
        const QString& iconName, const QString& themeName, int pixels)>;
    IconReader applicationIconReader() const;

    // Asks `process` (the one its row's scan read) to end, or forces it with `force`. Nothing on
    // success, which only means the request was delivered; a full sample follows 0.4 s later.
    std::optional<ProcessActionError> terminateProcess(const ProcessSnapshot& process, bool force);

signals:
    void cpuChanged(const CPUMetrics& value);
    void memoryChanged(const MemoryMetrics& value);
    void thermalChanged(const ThermalMetrics& value);
    void gpuChanged(const GPUMetrics& value);
    void networkChanged(const NetworkMetrics& value);
    void diskChanged(const DiskMetrics& value);
    void batteryChanged(const BatteryMetrics& value);
    void topCPUProcessesChanged(const std::vector<ProcessSnapshot>& value);
    void topMemoryProcessesChanged(const std::vector<ProcessSnapshot>& value);
    void cpuHistoryChanged(const std::vector<double>& value);
    void cpuSystemHistoryChanged(const std::vector<double>& value);
    void memoryHistoryChanged(const std::vector<double>& value);
    void thermalHistoryChanged(const std::vector<double>& value);
    void fanHistoryChanged(const std::vector<double>& value);
    void gpuHistoryChanged(const std::vector<double>& value);
    void netDownHistoryChanged(const std::vector<double>& value);
    void netUpHistoryChanged(const std::vector<double>& value);
    void isPausedChanged(bool value);
    void isDashboardVisibleChanged(bool value);
    void isHUDVisibleChanged(bool value);
    void effectiveIntervalSecondsChanged(double value);

private:
    // Which optional families one sample reads; processor, memory and thermal are always read.
    struct CollectionDemand {
        bool pollGPU = false;
        bool pollNetwork = false;
        bool pollDisk = false;
        bool pollBattery = false;
        bool pollProcesses = false;
    };

    // The records of one sample; a family that was not read is absent.
    struct RawSampleBatch {
        CPUMetrics cpu;
        MemoryMetrics memory;
        ThermalMetrics thermal;
        std::optional<GPUMetrics> gpu;
        std::optional<NetworkMetrics> network;
        std::optional<DiskMetrics> disk;
        std::optional<BatteryMetrics> battery;
        std::optional<ProcessCollector::TopProcesses> processes;
    };

    struct History {
        explicit History(int64_t capacity);
        RingBuffer<double> cpu, cpuSystem, memory, thermal, fan, gpu, netDown, netUp;
    };

    // What the timer's runs on the collector queue share with the main thread: whether a sample
    // is in flight, the ticks counted, and what an ordinary tick reads, kept current by the main
    // thread as the settings and panels change.
    class Sampling {
    public:
        // Starts a sample and counts its tick, and returns what it reads; nothing while a sample
        // is in flight (that request is dropped and not counted).
        std::optional<CollectionDemand> startTick(bool forceAll);
        // The sample in flight was handed back, or came to nothing.
        void finishTick();
        // What the ordinary ticks read, and every fifth one.
        void setOrdinaryDemand(CollectionDemand plain, CollectionDemand fifth);

    private:
        std::mutex m_lock;
        bool m_inFlight = false;
        int64_t m_tickCount = 0;
        CollectionDemand m_plain;
        CollectionDemand m_fifth;
    };

    // Nothing once `stop` is requested while it runs.
    static std::optional<RawSampleBatch> collect(
        MetricsStoreCollectors& collectors, CollectionDemand demand, const std::stop_token& stop);
    // One sample on the collector queue, and what hands its batch back to `store`.
    static SerialExecutor::HandBack collectAndHandBack(MetricsStore* store,
        MetricsStoreCollectors& collectors, CollectionDemand demand, const std::stop_token& stop);
    CollectionDemand buildDemand(bool fifthTick) const;
    // Hands the demand of ordinary ticks to the sampling state.
    void planDemand();
    void apply(RawSampleBatch batch);
    void publishProcesses(ProcessCollector::TopProcesses top);
    // Runs the alert rules on the published readings and posts what fires.
    void judgeAlerts();
    // One process scan on the collector queue (shares measured over at most `longestInterval`
    // seconds), published, then `then`.
    void scanProcesses(double longestInterval, std::function<void()> then);
    // Posts the alerts of `firings`, naming the top processes of the latest scan.
    void postAlertsNamingTopProcesses(const std::vector<AlertEngine::Firing>& firings, const CPUMetrics& cpu,
        const MemoryMetrics& memory, const ThermalMetrics& thermal, const DiskMetrics& disk,
        const AlertRuleConfig& rules, Timestamp now);
    void rescheduleTimer();
    double computeEffectiveInterval() const;
    void setVisibility(bool MetricsStore::*flag, void (MetricsStore::*changed)(bool), bool visible);

    AppSettings& m_settings;
    SerialExecutor& m_collectorQueue;
    DelayedCalls& m_delayedCalls;
    const HostInfo& m_hostInfo;
    const Clock& m_clock;

    AlertEngine m_alertEngine;

    CPUMetrics m_cpu;
    MemoryMetrics m_memory;
    ThermalMetrics m_thermal;
    GPUMetrics m_gpu;
    NetworkMetrics m_network;
    DiskMetrics m_disk;
    BatteryMetrics m_battery;
    std::vector<ProcessSnapshot> m_topCPUProcesses;
    std::vector<ProcessSnapshot> m_topMemoryProcesses;
    std::vector<double> m_cpuHistory;
    std::vector<double> m_cpuSystemHistory;
    std::vector<double> m_memoryHistory;
    std::vector<double> m_thermalHistory;
    std::vector<double> m_fanHistory;
    std::vector<double> m_gpuHistory;
    std::vector<double> m_netDownHistory;
    std::vector<double> m_netUpHistory;
    bool m_isPaused = false;
    bool m_isDashboardVisible = false;
    bool m_isHUDVisible = false;
    double m_effectiveIntervalSeconds = 2.0;

    // Shared with the job in flight, so a job outlives a store released while it runs. Touched
    // only inside jobs on the collector queue, apart from the hardware profile copied at creation
    // and the termination rule, which is safe on the main thread.
    std::shared_ptr<MetricsStoreCollectors> m_collectors;
    HardwareProfile m_hardwareProfile;
    int64_t m_historyCapacity;
    History m_history;

    std::unique_ptr<RepeatingTimer> m_timer;
    // When the published process lists were scanned, on the clock's absolute scale.
    std::optional<double> m_lastProcessScanSeconds;
    // Asks the sample being collected to end early; a new one for each stop.
    std::stop_source m_collectionStop;
    bool m_isSleeping = false;
    std::shared_ptr<Sampling> m_sampling;
    std::function<void()> m_onMetricsUpdated;
};
