// store-idle [seconds] [--dashboard]: runs the store with the default settings, no window open,
// over the real Linux backends for the given time (60 s unless told) and prints the processor
// time the whole process used, as a share of one core, with where it went. With --dashboard
// the store samples as while the dashboard is open, every second, the process scan included. Then, for as
// long again, it runs empty ticks at the same interval through the same threads, which shows what waking the
// threads costs on this machine by itself.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "models/NumberText.h"
#include "platform/KeyValueStore.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/RepeatingTimer.h"
#include "platform/SerialExecutor.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

// The settings start from their defaults and are never written anywhere.
class DefaultsOnly final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    bool setData(const QString&, const QByteArray&) override { return true; }
};

double threadProcessorSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Passes the jobs on and adds up the processor time of the jobs (on the worker) and of their
// hand-backs (the applies, on the main thread).
class MeasuringExecutor final : public SerialExecutor {
public:
    explicit MeasuringExecutor(SerialExecutor& inner)
        : m_inner(inner)
    {
    }

    void submit(QObject* receiver, Job job) override { m_inner.submit(receiver, measured(std::move(job))); }
    std::unique_ptr<RepeatingTimer> startRepeating(
        QObject* receiver, std::chrono::milliseconds interval, Job job) override
    {
        return m_inner.startRepeating(receiver, interval, measured(std::move(job)));
    }

    // Written on the worker, read once it has gone quiet.
    std::atomic<double> jobSeconds = 0;
    std::atomic<double> firstJobSeconds = 0;
    std::atomic<int> jobs = 0;
    double applySeconds = 0;

private:
    // The job, timing itself and its hand-back.
    Job measured(Job job)
    {
        return [this, job = std::move(job)]() -> HandBack {
            const double begin = threadProcessorSeconds();
            HandBack handBack = job();
            const double used = threadProcessorSeconds() - begin;
            jobSeconds += used;
            if (jobs++ == 0)
                firstJobSeconds = used;
            if (!handBack)
                return {};
            return [this, handBack = std::move(handBack)] {
                const double applyBegin = threadProcessorSeconds();
                handBack();
                applySeconds += threadProcessorSeconds() - applyBegin;
            };
        };
    }

    SerialExecutor& m_inner;
};

// Each thread of the process with the processor time it has run, from the scheduler's own
// nanosecond account.
QString threadTimes()
{
    QString text;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        const double ns = QString::fromLatin1(schedstat.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
        text += QStringLiteral("  ") + name + QStringLiteral(": ") + NumberText::fixed(ns / 1e6, 1)
            + QStringLiteral(" ms\n");
    }
    return text;
}

struct Moment {
    std::chrono::steady_clock::time_point wall;
    double processorSeconds = 0; // every thread of the process, user and system
};

Moment now()
{
    // The scheduler's account of every thread, exited ones included, to the nanosecond.
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return {std::chrono::steady_clock::now(),
        static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9};
}

QString share(const Moment& from, const Moment& to)
{
    const double wall = std::chrono::duration<double>(to.wall - from.wall).count();
    const double used = to.processorSeconds - from.processorSeconds;
    return NumberText::fixed(used * 1000, 1) + QStringLiteral(" ms of processor time in ")
        + NumberText::fixed(wall, 1) + QStringLiteral(" s: ") + NumberText::fixed(used / wall * 100, 4)
        + QStringLiteral(" % of one core");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool valid = true;
    const bool dashboard = arguments.contains(QStringLiteral("--dashboard"));
    const int seconds = arguments.size() > 1 && arguments[1] != QStringLiteral("--dashboard")
        ? arguments[1].toInt(&valid)
        : 60;
    if (!valid || seconds < 1) {
        QTextStream(stderr) << "usage: store-idle [seconds] [--dashboard]\n";
        return 2;
    }

    const Moment launched = now();
    LinuxPlatform platform(LinuxRoots::fromEnvironment());
    DefaultsOnly defaults;
    AppSettings settings(defaults);
    QtSerialExecutor worker(MetricsStore::collectorQueueLabel());
    MeasuringExecutor collectorQueue(worker);
    QtDelayedCalls delayedCalls;
    MetricsStore store(settings, MetricsStoreCollectors::over(platform),
        MetricsStore::Services {collectorQueue, delayedCalls, platform.hostInfo(), platform.clock(),
            platform.notifications(), platform.installedCopy()});

    int samples = 0;
    std::optional<Moment> afterLaunchSample;
    store.setOnMetricsUpdated([&] {
        if (++samples == 1)
            afterLaunchSample = now();
    });
    if (dashboard) {
        settings.setRefreshInterval(RefreshIntervalPreset::standard);
        store.setDashboardVisible(true);
    }
    const Moment started = now();
    store.start();
    QTimer::singleShot(std::chrono::seconds(seconds), &app, &QCoreApplication::quit);
    app.exec();
    store.stop();
    const Moment ended = now();

    QTextStream out(stdout);
    out << "samples applied: " << NumberText::integer(samples) << ", interval "
        << NumberText::fixed(store.effectiveIntervalSeconds(), 1) << " s\n";
    out << "whole process:           " << share(launched, ended) << "\n";
    out << "from start():            " << share(started, ended) << "\n";
    if (afterLaunchSample)
        out << "after the launch sample: " << share(*afterLaunchSample, ended) << "\n";
    out << "of it since start(): collector jobs " << NumberText::fixed(collectorQueue.jobSeconds * 1000, 1)
        << " ms (the launch sample's " << NumberText::fixed(collectorQueue.firstJobSeconds * 1000, 1)
        << " ms), applies " << NumberText::fixed(collectorQueue.applySeconds * 1000, 1) << " ms\n";
    out << "threads, whole run:\n" << threadTimes();

    // The same thread hops at the same interval with nothing read or applied: what the machine
    // charges for waking the threads alone.
    QObject receiver;
    int emptyTicks = 0;
    const Moment baselineStarted = now();
    const auto interval = std::chrono::round<std::chrono::milliseconds>(
        std::chrono::duration<double>(store.effectiveIntervalSeconds()));
    const std::unique_ptr<RepeatingTimer> timer = worker.startRepeating(&receiver, interval,
        [&emptyTicks]() -> SerialExecutor::HandBack { return [&emptyTicks] { ++emptyTicks; }; });
    QTimer::singleShot(std::chrono::seconds(seconds), &app, &QCoreApplication::quit);
    app.exec();
    const Moment baselineEnded = now();
    out << "empty ticks (" << NumberText::integer(emptyTicks)
        << ", collector thread's timer to main thread): " << share(baselineStarted, baselineEnded) << "\n";
    return 0;
}
