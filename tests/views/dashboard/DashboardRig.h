#pragma once

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/dashboard/DashboardView.h"

#include "FakeKeyValueStore.h"
#include "FakeMachine.h"

#include <QCoreApplication>
#include <memory>

// A store over the scripted machine, its settings and, on demand, a dashboard over both; the
// battery is absent unless asked for.
class DashboardRig : public FakeMachine {
public:
    explicit DashboardRig(bool battery = false, std::string_view chipName = "Test CPU 8-Core")
    {
        sysctl.setText("machdep.cpu.brand_string", chipName);
        sysctl.setUInt64("hw.memsize", 16ULL << 30);
        sysctl.setInt32("kern.memorystatus_vm_pressure_level", 1);
        mach.ticks = std::vector<MachHost::ProcessorTicks> {{}};
        mach.vm = MachHost::VmStatistics {};
        if (battery) {
            power.sources = std::vector<std::optional<PropertyDictionary>> {
                PropertyDictionary()
                    .set(QStringLiteral("Type"), "InternalBattery")
                    .set(QStringLiteral("Current Capacity"), PropertyNumber::fromInt(60))
                    .set(QStringLiteral("Max Capacity"), PropertyNumber::fromInt(100))
                    .set(QStringLiteral("Power Source State"), "AC Power")};
        }
        settings = std::make_unique<AppSettings>(defaults);
        store = std::make_unique<MetricsStore>(*settings, collectors(), services());
    }

    // One full sample, applied.
    void sample()
    {
        store->sampleOnce(true);
        queue.runAll();
        QCoreApplication::sendPostedEvents();
    }

    // Lets the layouts follow what changed: a card whose content grew reaches the column's layout
    // a turn of the event loop after the card itself.
    static void settleLayouts()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // A dashboard over the store, shown (a hidden one defers its updates).
    DashboardView& makeView(bool shown = true)
    {
        view = std::make_unique<DashboardView>(
            *store, *settings, [this] { ++hudToggles; }, [this] { ++preferencesOpened; },
            [this] { ++quits; });
        view->resize(DashboardView::columnWidth, 621);
        if (shown)
            view->show();
        return *view;
    }

    FakeKeyValueStore defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MetricsStore> store;
    std::unique_ptr<DashboardView> view;
    int hudToggles = 0;
    int preferencesOpened = 0;
    int quits = 0;
};
