// dashboard-shot <folder> [samples]: samples the machine (default 5 times, a second apart), then
// renders the dashboard with every card expanded at device-pixel ratio 2, in the light and the
// dark appearance and both card styles, as dashboard-<light|dark>-<style>.png in <folder>. Set
// MIREVAL_ROOTS to draw a recorded machine.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QThread>

#include <optional>

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "platform/KeyValueStore.h"
#include "platform/QtDelayedCalls.h"
#include "platform/QtSerialExecutor.h"
#include "platform/linux/LinuxPlatform.h"
#include "views/dashboard/DashboardView.h"
#include "views/theme/AppearanceResolver.h"
#include "views/theme/KestroTheme.h"

namespace {

// A settings store that holds nothing and drops what it is given. Settings therefore start from
// their defaults, and the changes made below for the pictures never reach the user's saved
// settings.
class DefaultsOnly final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
    // Reports success, so a caller sees a normal write although nothing is kept.
    bool setData(const QString&, const QByteArray&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: dashboard-shot <folder> [samples]\n";
        return 2;
    }
    const QDir folder(arguments[1]);
    // toInt gives 0 for text that is not a number, so "abc", 0 and -3 all mean one sample; the
    // default of 5 applies only when the argument is absent.
    const int samples = arguments.size() > 2 ? std::max(1, arguments[2].toInt()) : 5;

    // The order of these locals matters: each is handed to later ones, and destruction in reverse
    // takes down the view and the store before the settings, worker and platform they were given.
    LinuxPlatform platform(LinuxRoots::fromEnvironment());
    DefaultsOnly defaults;
    AppSettings settings(defaults);
    QtSerialExecutor worker(MetricsStore::collectorQueueLabel());
    QtDelayedCalls delayedCalls;
    MetricsStore store(settings, MetricsStoreCollectors::over(platform),
        MetricsStore::Services {worker, delayedCalls, platform.hostInfo(), platform.clock(),
            platform.notifications(), platform.installedCopy()});
    // Set before the first sample, so that all samples are taken as for an open dashboard.
    store.setDashboardVisible(true);
    for (int i = 0; i < samples; ++i) {
        store.sampleOnce(true);
        // Waits a second between samples but only 300 ms after the last: 5 samples take about 4.3
        // seconds.
        QThread::msleep(i + 1 < samples ? 1000 : 300);
        // app.exec() is never called, so queued calls and timers of this thread run only where
        // events are processed by hand.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    DashboardView view(
        store, settings, [] {}, [] {}, [] {});
    settings.setExpandedCards({DashboardCardKind::cpu, DashboardCardKind::memory, DashboardCardKind::thermal,
        DashboardCardKind::gpu, DashboardCardKind::network, DashboardCardKind::disk,
        DashboardCardKind::battery});
    for (const bool dark : {false, true}) {
        // The theme's own colours and the Qt palette are separate, so both must change before the
        // view is drawn.
        KestroTheme::setDarkAppearance(dark);
        QApplication::setPalette(AppearanceResolver::fusionPalette(dark));
        for (const DashboardVisualStyle style :
            {DashboardVisualStyle::cleanPills, DashboardVisualStyle::pastelCards}) {
            settings.setVisualStyle(style);
            view.resize(DashboardView::columnWidth, 1800);
            view.show();
            // Gives layout, repaints and short timers at least 300 ms to settle after the change
            // of style and size; rendering at once could catch a half-updated view.
            for (int i = 0; i < 30; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            // Tall enough for the whole column.
            QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
            // The image has twice the view's pixels each way; the ratio lets the painter keep
            // logical units, so the view fills it at double sharpness.
            image.setDevicePixelRatio(2);
            // A new QImage is uninitialised, so the canvas colour goes in first and shows wherever
            // the view paints nothing.
            image.fill(KestroTheme::popoverCanvas());
            QPainter painter(&image);
            view.render(&painter);
            painter.end();
            // The style's part is shortened: the first pass writes dashboard-light-clean.png and
            // the last dashboard-dark-pastel.png.
            const QString name = QStringLiteral("dashboard-")
                + (dark ? QStringLiteral("dark") : QStringLiteral("light")) + u'-'
                + (style == DashboardVisualStyle::cleanPills ? QStringLiteral("clean")
                                                             : QStringLiteral("pastel"))
                + QStringLiteral(".png");
            image.save(folder.filePath(name));
        }
    }
    return 0;
}
