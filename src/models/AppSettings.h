#pragma once

#include "models/AlertRuleConfig.h"
#include "models/AppAppearance.h"
#include "models/DashboardCardKind.h"
#include "models/DashboardVisualStyle.h"
#include "models/MenuBarColorStrategy.h"
#include "models/MenuBarLayoutMode.h"
#include "models/MenuBarModuleKind.h"
#include "models/ModuleDisplayStyle.h"
#include "models/RefreshIntervalPreset.h"
#include "models/SingleIconBadgeMode.h"
#include "models/TemperatureUnit.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

class KeyValueStore;

// The program's settings. Loaded once from one JSON record in the key-value store and written
// back whole after every change. Storing a setting, also its current value, saves the record
// and then emits changed() and the setting's own <setting>Changed signal.
class AppSettings final : public QObject {
    Q_OBJECT

public:
    explicit AppSettings(KeyValueStore& defaults, QObject* parent = nullptr);

    // The key under which the record is stored.
    static QString storageKey();
    // Where a stored record the program could not read is kept before the first save replaces
    // it (the newest such record only).
    static QString unreadableKey();

    // The most entries a module list keeps (singleIconItems, enabledModularItems); a longer one
    // keeps its first ones. Kinds may repeat, but a status strip thousands of modules wide, from
    // a hand-edited or damaged record, would take the machine's memory.
    static constexpr std::size_t maxModuleListLength = 64;

    MenuBarLayoutMode layoutMode() const { return m.layoutMode; }
    MenuBarColorStrategy colorStrategy() const { return m.colorStrategy; }
    bool compactShowTemp() const { return m.compactShowTemp; }
    bool compactShowFan() const { return m.compactShowFan; }
    bool compactShowNetwork() const { return m.compactShowNetwork; }
    const std::vector<MenuBarModuleKind>& singleIconItems() const { return m.singleIconItems; }
    SingleIconBadgeMode singleIconBadgeMode() const { return m.singleIconBadgeMode; }
    const std::vector<MenuBarModuleKind>& enabledModularItems() const { return m.enabledModularItems; }
    ModuleDisplayStyle modularStyle() const { return m.modularStyle; }
    bool showGPUCard() const { return m.showGPUCard; }
    bool showNetworkCard() const { return m.showNetworkCard; }
    bool showDiskCard() const { return m.showDiskCard; }
    bool showBatteryCard() const { return m.showBatteryCard; }
    bool compactDashboard() const { return m.compactDashboard; }
    const std::set<DashboardCardKind>& expandedCards() const { return m.expandedCards; }
    DashboardVisualStyle visualStyle() const { return m.visualStyle; }
    TemperatureUnit temperatureUnit() const { return m.temperatureUnit; }
    bool networkSpeedInBits() const { return m.networkSpeedInBits; }
    AppAppearance appearance() const { return m.appearance; }
    bool showDockIcon() const { return m.showDockIcon; }
    RefreshIntervalPreset refreshInterval() const { return m.refreshInterval; }
    bool autoThrottleOnBattery() const { return m.autoThrottleOnBattery; }
    int64_t historySamples() const { return m.historySamples; }
    double hudOpacity() const { return m.hudOpacity; }
    bool hudClickThrough() const { return m.hudClickThrough; }
    double menuBarBackgroundOpacity() const { return m.menuBarBackgroundOpacity; }
    const AlertRuleConfig& alertRules() const { return m.alertRules; }

    void setLayoutMode(MenuBarLayoutMode value);
    void setColorStrategy(MenuBarColorStrategy value);
    void setCompactShowTemp(bool value);
    void setCompactShowFan(bool value);
    void setCompactShowNetwork(bool value);
    void setSingleIconItems(std::vector<MenuBarModuleKind> value);
    void setSingleIconBadgeMode(SingleIconBadgeMode value);
    void setEnabledModularItems(std::vector<MenuBarModuleKind> value);
    void setModularStyle(ModuleDisplayStyle value);
    void setShowGPUCard(bool value);
    void setShowNetworkCard(bool value);
    void setShowDiskCard(bool value);
    void setShowBatteryCard(bool value);
    void setCompactDashboard(bool value);
    void setExpandedCards(std::set<DashboardCardKind> value);
    void setVisualStyle(DashboardVisualStyle value);
    void setTemperatureUnit(TemperatureUnit value);
    void setNetworkSpeedInBits(bool value);
    void setAppearance(AppAppearance value);
    void setShowDockIcon(bool value);
    void setRefreshInterval(RefreshIntervalPreset value);
    void setAutoThrottleOnBattery(bool value);
    void setHistorySamples(int64_t value);
    void setHudOpacity(double value);
    void setHudClickThrough(bool value);
    void setMenuBarBackgroundOpacity(double value);
    void setAlertRules(AlertRuleConfig value);

    // Expands or collapses a dashboard card; stores expandedCards even when nothing changed.
    void setCardExpanded(DashboardCardKind kind, bool expanded);
    bool isCardExpanded(DashboardCardKind kind) const;
    // Puts the eleven look-and-layout settings back to their defaults, one store each.
    void resetVisualDefaults();
    // Removes the first occurrence of `kind`, or appends it; never empties the list nor grows it
    // beyond maxModuleListLength.
    void toggleSingleIconItem(MenuBarModuleKind kind);
    void toggleModularItem(MenuBarModuleKind kind);
    // Swaps `kind` with its neighbour `direction` places away (-1 earlier, +1 later), if there is one.
    void moveSingleIconItem(MenuBarModuleKind kind, int64_t direction);
    // The expected width of the status items, in points, for the current layout settings.
    double estimatedMenuBarWidthPt() const;
    // False while the last save could not be written (the settings stay in effect in memory and
    // the next successful save writes them all).
    bool isSaved() const { return m_saved; }

signals:
    // Emitted for every store, before the setting's own signal.
    void changed();
    // A save failed after saves that succeeded, or succeeded again after failing.
    void savedChanged(bool saved);

    void layoutModeChanged(MenuBarLayoutMode value);
    void colorStrategyChanged(MenuBarColorStrategy value);
    void compactShowTempChanged(bool value);
    void compactShowFanChanged(bool value);
    void compactShowNetworkChanged(bool value);
    void singleIconItemsChanged(const std::vector<MenuBarModuleKind>& value);
    void singleIconBadgeModeChanged(SingleIconBadgeMode value);
    void enabledModularItemsChanged(const std::vector<MenuBarModuleKind>& value);
    void modularStyleChanged(ModuleDisplayStyle value);
    void showGPUCardChanged(bool value);
    void showNetworkCardChanged(bool value);
    void showDiskCardChanged(bool value);
    void showBatteryCardChanged(bool value);
    void compactDashboardChanged(bool value);
    void expandedCardsChanged(const std::set<DashboardCardKind>& value);
    void visualStyleChanged(DashboardVisualStyle value);
    void temperatureUnitChanged(TemperatureUnit value);
    void networkSpeedInBitsChanged(bool value);
    void appearanceChanged(AppAppearance value);
    void showDockIconChanged(bool value);
    void refreshIntervalChanged(RefreshIntervalPreset value);
    void autoThrottleOnBatteryChanged(bool value);
    void historySamplesChanged(int64_t value);
    void hudOpacityChanged(double value);
    void hudClickThroughChanged(bool value);
    void menuBarBackgroundOpacityChanged(double value);
    void alertRulesChanged(const AlertRuleConfig& value);

private:
    // The persisted record; constructed without arguments it holds every default.
    struct StoragePayload {
        MenuBarLayoutMode layoutMode = MenuBarLayoutMode::compactStack;
        MenuBarColorStrategy colorStrategy = MenuBarColorStrategy::monochromeAlways;
        bool compactShowTemp = true;
        bool compactShowFan = true;
        bool compactShowNetwork = true;
        std::vector<MenuBarModuleKind> singleIconItems {MenuBarModuleKind::cpu};
        SingleIconBadgeMode singleIconBadgeMode = SingleIconBadgeMode::automatic;
        std::vector<MenuBarModuleKind> enabledModularItems {MenuBarModuleKind::cpu, MenuBarModuleKind::memory,
            MenuBarModuleKind::thermal, MenuBarModuleKind::network};
        ModuleDisplayStyle modularStyle = ModuleDisplayStyle::iconAndValue;
        bool showGPUCard = true;
        bool showNetworkCard = true;
        bool showDiskCard = true;
        bool showBatteryCard = true;
        bool compactDashboard = true;
        std::set<DashboardCardKind> expandedCards {DashboardCardKind::memory};
        DashboardVisualStyle visualStyle = DashboardVisualStyle::cleanPills;
        TemperatureUnit temperatureUnit = TemperatureUnit::celsius;
        bool networkSpeedInBits = false;
        AppAppearance appearance = AppAppearance::system;
        bool showDockIcon = false;
        RefreshIntervalPreset refreshInterval = RefreshIntervalPreset::balanced;
        bool autoThrottleOnBattery = true;
        int64_t historySamples = 60;
        double hudOpacity = 0.92;
        bool hudClickThrough = false;
        double menuBarBackgroundOpacity = 0.0;
        AlertRuleConfig alertRules {};
    };

    // The record in `bytes`, or nothing when any rule of the stored form is broken.
    static std::optional<StoragePayload> decode(const QByteArray& bytes);
    // Compact JSON of every member, or nothing for a record the decoder could not read back.
    static std::optional<QByteArray> encode(const StoragePayload& payload);
    // The module lists as the program offers them.
    static StoragePayload fixedUp(StoragePayload payload);

    template<typename T, typename Signal> void store(T StoragePayload::*field, T value, Signal signal);
    void save();
    // Copies the unreadable record aside, once; false while that copy cannot be written.
    bool keepUnreadableRecord();

    KeyValueStore& m_defaults;
    StoragePayload m;
    bool m_saved = true;
    // The stored bytes the program could not read, until they are kept aside.
    std::optional<QByteArray> m_unreadable;
};
