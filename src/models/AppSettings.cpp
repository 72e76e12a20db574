/*
 * Keeps the user's settings as one record in memory and mirrors it to a key-value store as a
 * single JSON object. At construction the stored bytes go through decode() and fixedUp(); bytes
 * that cannot be decoded give way to the defaults. After that a change runs through a setter into
 * store(), which updates the field, saves the whole record and then emits the signals. Reading,
 * writing and the check for writable numbers walk the same two member lists, with an overload
 * picked by each field's type. Toggles, moves and the reset go through the setters too.
 */
#include "models/AppSettings.h"

#include "platform/KeyValueStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// A required member that is absent or null makes the whole record unreadable; an optional one then
// keeps the default it holds. A member added to the list later has to be optional, or records
// saved before it would be refused.
enum class Presence { required, optional };

// Every member of the stored record with its JSON name, in the order the record declares them.
// One list serves the reader and the writer.
template<typename Payload, typename Visit> void visitPayload(Payload& p, Visit&& visit)
{
    using enum Presence;
    // The names are the stored format: under a changed name a required member would no longer be
    // found in an existing record, and every setting would fall back to its default.
    visit(u"layoutMode", p.layoutMode, required);
    visit(u"colorStrategy", p.colorStrategy, required);
    visit(u"compactShowTemp", p.compactShowTemp, required);
    visit(u"compactShowFan", p.compactShowFan, optional);
    visit(u"compactShowNetwork", p.compactShowNetwork, required);
    visit(u"singleIconItems", p.singleIconItems, optional);
    visit(u"singleIconBadgeMode", p.singleIconBadgeMode, optional);
    visit(u"enabledModularItems", p.enabledModularItems, required);
    visit(u"modularStyle", p.modularStyle, required);
    visit(u"showGPUCard", p.showGPUCard, required);
    visit(u"showNetworkCard", p.showNetworkCard, required);
    visit(u"showDiskCard", p.showDiskCard, required);
    visit(u"showBatteryCard", p.showBatteryCard, required);
    visit(u"compactDashboard", p.compactDashboard, required);
    visit(u"expandedCards", p.expandedCards, required);
    visit(u"visualStyle", p.visualStyle, optional);
    visit(u"temperatureUnit", p.temperatureUnit, required);
    visit(u"networkSpeedInBits", p.networkSpeedInBits, required);
    visit(u"appearance", p.appearance, required);
    visit(u"showDockIcon", p.showDockIcon, required);
    visit(u"refreshInterval", p.refreshInterval, required);
    visit(u"autoThrottleOnBattery", p.autoThrottleOnBattery, required);
    visit(u"historySamples", p.historySamples, required);
    visit(u"hudOpacity", p.hudOpacity, required);
    visit(u"hudClickThrough", p.hudClickThrough, required);
    visit(u"menuBarBackgroundOpacity", p.menuBarBackgroundOpacity, optional);
    visit(u"alertRules", p.alertRules, required);
}

// The alert rules' members; each may be left out of a stored record.
template<typename Rules, typename Visit> void visitAlertRules(Rules& r, Visit&& visit)
{
    // The outer record requires the rules, but an empty object is enough there. A rule that is
    // present with the wrong type still fails the outer record as well.
    constexpr Presence optional = Presence::optional;
    visit(u"cpuAlertEnabled", r.cpuAlertEnabled, optional);
    visit(u"cpuThresholdPercent", r.cpuThresholdPercent, optional);
    visit(u"cpuDurationSeconds", r.cpuDurationSeconds, optional);
    visit(u"tempAlertEnabled", r.tempAlertEnabled, optional);
    visit(u"tempThresholdCelsius", r.tempThresholdCelsius, optional);
    visit(u"tempDurationSeconds", r.tempDurationSeconds, optional);
    visit(u"fanAlertEnabled", r.fanAlertEnabled, optional);
    visit(u"fanThresholdPercent", r.fanThresholdPercent, optional);
    visit(u"fanDurationSeconds", r.fanDurationSeconds, optional);
    visit(u"memoryPressureAlertEnabled", r.memoryPressureAlertEnabled, optional);
    visit(u"alertOnMemoryWarning", r.alertOnMemoryWarning, optional);
    visit(u"diskAlertEnabled", r.diskAlertEnabled, optional);
    visit(u"diskLowGBThreshold", r.diskLowGBThreshold, optional);
    visit(u"cooldownMinutes", r.cooldownMinutes, optional);
    visit(u"muteWhenLowPowerOrPresentation", r.muteWhenLowPowerOrPresentation, optional);
}

QString key(std::u16string_view name)
{
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

// The nested record is read and written by the same templates as the outer one.
bool readJson(const QJsonValue& json, AlertRuleConfig& out);
// Both declarations have to stand ahead of readMember() and toJsonObject(). Those templates find
// the overloads for the alert rules by ordinary lookup where they are defined, since
// argument-dependent lookup does not reach into an unnamed namespace.
QJsonValue toJson(const AlertRuleConfig& rules);

// Reading: each returns false for a value of the wrong JSON type or one that names no case.

bool readJson(const QJsonValue& json, bool& out)
{
    if (!json.isBool())
        return false;
    out = json.toBool();
    return true;
}

bool readJson(const QJsonValue& json, double& out)
{
    if (!json.isDouble())
        return false;
    out = json.toDouble();
    return true;
}

// The JSON reader keeps integer text within 64 bits exactly; a number written with a fraction
// or an exponent counts when it is whole ("60.0", "6e1"). A fraction, or a number beyond 64
// bits, is no integer.
bool readJson(const QJsonValue& json, int64_t& out)
{
    if (!json.isDouble())
        return false;
    const qint64 value = json.toInteger(0); // 0 also stands for "not a whole 64-bit number"
    if (value == 0 && json.toDouble() != 0)
        return false;
    out = value;
    return true;
}

// The type of the raw value decides which JSON type is accepted: text for an enumeration with
// string raw values, a number for the others. `out` is written only once a case has been found.
template<TabledEnum E> bool readJson(const QJsonValue& json, E& out)
{
    std::optional<E> value;
    if constexpr (std::is_same_v<decltype(rawValue(out)), QString>) {
        if (json.isString())
            value = enumFromRaw<E>(json.toString());
    } else if (json.isDouble()) {
        value = enumFromRaw<E>(json.toDouble());
    }
    if (!value)
        return false;
    out = *value;
    return true;
}

template<TabledEnum E> bool readJson(const QJsonValue& json, std::vector<E>& out)
{
    if (!json.isArray())
        return false;
    const QJsonArray array = json.toArray();
    // One element that names no case fails the whole list, and `out` then holds just the elements
    // before it, so a caller must not use it after a failure.
    out.clear();
    for (const QJsonValue& element : array) {
        E value {};
        if (!readJson(element, value))
            return false;
        out.push_back(value);
    }
    return true;
}

template<TabledEnum E> bool readJson(const QJsonValue& json, std::set<E>& out)
{
    std::vector<E> elements;
    if (!readJson(json, elements))
        return false;
    // Elements stored twice become one here, and `out` is replaced only after the whole array has
    // been read.
    out = std::set<E>(elements.begin(), elements.end());
    return true;
}

template<typename T>
bool readMember(const QJsonObject& object, std::u16string_view name, T& out, Presence presence)
{
    const QJsonValue json = object.value(key(name));
    // An absent name comes back as undefined, and a null in the record counts the same.
    if (json.isUndefined() || json.isNull())
        return presence == Presence::optional; // an optional member keeps the default it holds
    return readJson(json, out);
}

template<typename Record, typename VisitFields>
bool readObject(const QJsonValue& json, Record& out, VisitFields visitFields)
{
    if (!json.isObject())
        return false;
    const QJsonObject object = json.toObject();
    bool ok = true;
    visitFields(out, [&](std::u16string_view name, auto& field, Presence presence) {
        // After the first failure the remaining members are passed over unread, which leaves `out`
        // partly filled for the caller to discard. Names in the object that the member list does
        // not have are ignored.
        ok = ok && readMember(object, name, field, presence);
    });
    return ok;
}

bool readJson(const QJsonValue& json, AlertRuleConfig& out)
{
    return readObject(json, out, [](auto& record, auto&& visit) { visitAlertRules(record, visit); });
}

// Writing.

QJsonValue toJson(bool value)
{
    return value;
}

QJsonValue toJson(double value)
{
    return value;
}

QJsonValue toJson(int64_t value)
{
    // Where int64_t is `long`, passing it on unconverted would be ambiguous between the
    // constructors of QJsonValue; the cast picks the 64-bit one, which keeps every digit.
    return static_cast<qint64>(value);
}

template<TabledEnum E> QJsonValue toJson(E value)
{
    return rawValue(value);
}

// A vector is written in its own order, which readers get back; a set is written in ascending
// order of its elements.
template<typename Container> QJsonValue toJsonArray(const Container& values)
{
    QJsonArray array;
    for (const auto& value : values)
        array.append(toJson(value));
    return array;
}

template<TabledEnum E> QJsonValue toJson(const std::vector<E>& values)
{
    return toJsonArray(values);
}

template<TabledEnum E> QJsonValue toJson(const std::set<E>& values)
{
    return toJsonArray(values);
}

template<typename Record, typename VisitFields>
QJsonObject toJsonObject(const Record& record, VisitFields visitFields)
{
    // QJsonObject keeps its members sorted by name, so the order of the member list does not show
    // in the stored bytes.
    QJsonObject object;
    visitFields(record, [&](std::u16string_view name, const auto& field, Presence) {
        object.insert(key(name), toJson(field));
    });
    return object;
}

QJsonValue toJson(const AlertRuleConfig& rules)
{
    return toJsonObject(rules, [](const auto& record, auto&& visit) { visitAlertRules(record, visit); });
}

// Whether the reader would get `value` back: JSON has no non-finite numbers.
template<typename T> bool canWrite(const T&)
{
    return true;
}

// A double picks this overload over the template, while integers and booleans stay with the
// template because it takes them without a conversion.
bool canWrite(double value)
{
    return std::isfinite(value);
}

// Without this overload the template would pass the nested record as writable without looking at
// its thresholds.
bool canWrite(const AlertRuleConfig& rules)
{
    bool ok = true;
    visitAlertRules(
        rules, [&](std::u16string_view, const auto& field, Presence) { ok = ok && canWrite(field); });
    return ok;
}

// The first entries of a module list, as many as it may keep.
std::vector<MenuBarModuleKind> bounded(std::vector<MenuBarModuleKind> items)
{
    if (items.size() > AppSettings::maxModuleListLength)
        items.resize(AppSettings::maxModuleListLength);
    return items;
}

// Keeps the modules that can be offered; an empty result gives `fallback`.
std::vector<MenuBarModuleKind> offeredModules(
    std::vector<MenuBarModuleKind> items, std::vector<MenuBarModuleKind> fallback)
{
    constexpr auto available = menuBarModuleKindAvailableCases();
    // Filtering comes before the cut to the maximum length, so modules that are not offered use up
    // no places. The order and any repeats are kept.
    std::erase_if(items, [&](MenuBarModuleKind kind) {
        return std::find(available.begin(), available.end(), kind) == available.end();
    });
    return items.empty() ? std::move(fallback) : bounded(std::move(items));
}

// Removes the first occurrence of `kind` unless it is the only element, else appends it;
// nothing when the list would be left empty or grow beyond its bound.
std::optional<std::vector<MenuBarModuleKind>> toggled(
    std::vector<MenuBarModuleKind> items, MenuBarModuleKind kind)
{
    // An empty result tells the caller to leave the setting alone, so a refused toggle neither
    // saves nor signals. With {cpu, memory}, toggling cpu gives {memory}, and toggling memory
    // after that is refused.
    const auto it = std::find(items.begin(), items.end(), kind);
    if (it == items.end()) {
        if (items.size() >= AppSettings::maxModuleListLength)
            return std::nullopt;
        items.push_back(kind);
        return items;
    }
    if (items.size() < 2)
        return std::nullopt;
    items.erase(it);
    return items;
}

// Fixed widths in points for the estimate of the single-icon layout. They do not follow the
// measured text samples that the renderer's own layout is given, so a change there has to be
// carried over by hand.
double singleIconModuleWidth(MenuBarModuleKind kind)
{
    switch (kind) {
    case MenuBarModuleKind::cpu:
    case MenuBarModuleKind::memory:
    case MenuBarModuleKind::gpu:
        return 21;
    case MenuBarModuleKind::thermal:
    case MenuBarModuleKind::network:
        return 34;
    case MenuBarModuleKind::fan:
        return 45;
    case MenuBarModuleKind::battery:
        return 29;
    }
    return 21;
}

// The width in points of one item of the modular layout, which depends on the style alone and not
// on the module.
double modularItemWidth(ModuleDisplayStyle style)
{
    switch (style) {
    case ModuleDisplayStyle::valueOnly:
        return 46;
    case ModuleDisplayStyle::iconAndValue:
        return 60;
    case ModuleDisplayStyle::sparkline:
        return 54;
    case ModuleDisplayStyle::bar:
        return 40;
    case ModuleDisplayStyle::ring:
        return 34;
    }
    return 60;
}

} // namespace

AppSettings::AppSettings(KeyValueStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Anything unreadable gives every default; nothing read is kept in part. The stored value
    // is left as it is until the first change saves the whole record, which keeps it aside.
    const std::optional<QByteArray> bytes = defaults.data(storageKey());
    std::optional<StoragePayload> payload = bytes ? decode(*bytes) : std::nullopt;
    // Only a record that exists and fails to decode is held for keeping aside; an absent one just
    // gives the defaults.
    if (bytes && !payload)
        m_unreadable = bytes;
    // The defaults pass through the same corrections as a decoded record. The result stays in
    // memory, and nothing is written until a setter runs.
    m = fixedUp(std::move(payload).value_or(StoragePayload {}));
}

QString AppSettings::unreadableKey()
{
    return storageKey() + QStringLiteral(".unreadable");
}

// Under another key an existing record would count as absent: the defaults would apply without the
// old record being kept aside as unreadable.
QString AppSettings::storageKey()
{
    return QStringLiteral("kestrova.settings.v2");
}

std::optional<AppSettings::StoragePayload> AppSettings::decode(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // The payload starts out with the defaults, which is what optional members missing from the
    // record keep. When any member fails, the whole payload is dropped, including members already
    // read.
    StoragePayload payload;
    const bool ok = readObject(
        document.object(), payload, [](auto& record, auto&& visit) { visitPayload(record, visit); });
    if (!ok)
        return std::nullopt;
    return payload;
}

std::optional<QByteArray> AppSettings::encode(const StoragePayload& payload)
{
    // The check runs over the full record before anything is built. Qt writes a non-finite number
    // as null, and for a required member such as `hudOpacity` the reader would then refuse the
    // entire record at the next start.
    bool writable = true;
    visitPayload(payload,
        [&](std::u16string_view, const auto& field, Presence) { writable = writable && canWrite(field); });
    if (!writable)
        return std::nullopt;
    const QJsonObject object
        = toJsonObject(payload, [](const auto& record, auto&& visit) { visitPayload(record, visit); });
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

AppSettings::StoragePayload AppSettings::fixedUp(StoragePayload payload)
{
    // Makes sure that neither module list is empty, that both name only modules on offer and that
    // neither a stored nor a hand-edited list exceeds the maximum length.
    payload.singleIconItems = offeredModules(std::move(payload.singleIconItems), {MenuBarModuleKind::cpu});
    payload.enabledModularItems = offeredModules(
        std::move(payload.enabledModularItems), {MenuBarModuleKind::cpu, MenuBarModuleKind::memory});
    return payload;
}

void AppSettings::save()
{
    // A record that cannot be written keeps the last good one in the store; the settings in
    // memory keep their new values and the next successful save writes them all.
    const std::optional<QByteArray> bytes = encode(m);
    // Returning here leaves `m_saved` as it was, so a record that cannot be encoded does not emit
    // savedChanged().
    if (!bytes)
        return;
    // The order matters: when the unreadable record cannot be copied aside, && stops before the
    // write that would replace it, and the save counts as failed.
    const bool saved = keepUnreadableRecord() && m_defaults.setData(storageKey(), *bytes);
    // The signal marks a change between saving and failing to save, so a run of failed saves
    // reports only the first.
    if (saved != m_saved) {
        m_saved = saved;
        emit savedChanged(saved);
    }
}

bool AppSettings::keepUnreadableRecord()
{
    // The record the program could not read may be the user's hand-edited file: it is copied
    // aside before the first save replaces it, and that save waits until the copy is written.
    if (!m_unreadable)
        return true;
    // A failed copy leaves `m_unreadable` set, so the next save tries again before it touches the
    // stored record.
    if (!m_defaults.setData(unreadableKey(), *m_unreadable))
        return false;
    // From here on saves go straight to the store, and the message below appears once. If the
    // write that follows the copy fails, the old record still stands under its own key and needs
    // no second copy.
    m_unreadable.reset();
    std::fprintf(stderr,
        "mireval: the saved settings could not be read, so the defaults were used; the unreadable "
        "record is kept as %s beside the new one.\n",
        qPrintable(unreadableKey()));
    return true;
}

template<typename T, typename Signal>
void AppSettings::store(T StoragePayload::*field, T value, Signal signal)
{
    // The new value is in place and the save has been tried before any signal goes out, so a slot
    // that reads the settings sees the new state. A possible savedChanged() comes first, then
    // changed(), then the field's own signal. There is no comparison with the old value: setting
    // the same value again also saves and signals.
    m.*field = std::move(value);
    save();
    emit changed();
    // The argument is read from the record after changed() has run, so if a slot set the field
    // again, this signal carries the newer value.
    emit(this->*signal)(m.*field);
}

void AppSettings::setLayoutMode(MenuBarLayoutMode value)
{
    store(&StoragePayload::layoutMode, value, &AppSettings::layoutModeChanged);
}

void AppSettings::setColorStrategy(MenuBarColorStrategy value)
{
    store(&StoragePayload::colorStrategy, value, &AppSettings::colorStrategyChanged);
}

void AppSettings::setCompactShowTemp(bool value)
{
    store(&StoragePayload::compactShowTemp, value, &AppSettings::compactShowTempChanged);
}

void AppSettings::setCompactShowFan(bool value)
{
    store(&StoragePayload::compactShowFan, value, &AppSettings::compactShowFanChanged);
}

void AppSettings::setCompactShowNetwork(bool value)
{
    store(&StoragePayload::compactShowNetwork, value, &AppSettings::compactShowNetworkChanged);
}

void AppSettings::setSingleIconItems(std::vector<MenuBarModuleKind> value)
{
    // Only the length is limited here. An empty list or a module that is not on offer is stored as
    // given, and fixedUp() deals with it when the record is next loaded.
    store(&StoragePayload::singleIconItems, bounded(std::move(value)), &AppSettings::singleIconItemsChanged);
}

void AppSettings::setSingleIconBadgeMode(SingleIconBadgeMode value)
{
    store(&StoragePayload::singleIconBadgeMode, value, &AppSettings::singleIconBadgeModeChanged);
}

void AppSettings::setEnabledModularItems(std::vector<MenuBarModuleKind> value)
{
    store(&StoragePayload::enabledModularItems, bounded(std::move(value)),
        &AppSettings::enabledModularItemsChanged);
}

void AppSettings::setModularStyle(ModuleDisplayStyle value)
{
    store(&StoragePayload::modularStyle, value, &AppSettings::modularStyleChanged);
}

void AppSettings::setShowGPUCard(bool value)
{
    store(&StoragePayload::showGPUCard, value, &AppSettings::showGPUCardChanged);
}

void AppSettings::setShowNetworkCard(bool value)
{
    store(&StoragePayload::showNetworkCard, value, &AppSettings::showNetworkCardChanged);
}

void AppSettings::setShowDiskCard(bool value)
{
    store(&StoragePayload::showDiskCard, value, &AppSettings::showDiskCardChanged);
}

void AppSettings::setShowBatteryCard(bool value)
{
    store(&StoragePayload::showBatteryCard, value, &AppSettings::showBatteryCardChanged);
}

void AppSettings::setCompactDashboard(bool value)
{
    store(&StoragePayload::compactDashboard, value, &AppSettings::compactDashboardChanged);
}

void AppSettings::setExpandedCards(std::set<DashboardCardKind> value)
{
    store(&StoragePayload::expandedCards, std::move(value), &AppSettings::expandedCardsChanged);
}

void AppSettings::setVisualStyle(DashboardVisualStyle value)
{
    store(&StoragePayload::visualStyle, value, &AppSettings::visualStyleChanged);
}

void AppSettings::setTemperatureUnit(TemperatureUnit value)
{
    store(&StoragePayload::temperatureUnit, value, &AppSettings::temperatureUnitChanged);
}

void AppSettings::setNetworkSpeedInBits(bool value)
{
    store(&StoragePayload::networkSpeedInBits, value, &AppSettings::networkSpeedInBitsChanged);
}

void AppSettings::setAppearance(AppAppearance value)
{
    store(&StoragePayload::appearance, value, &AppSettings::appearanceChanged);
}

void AppSettings::setShowDockIcon(bool value)
{
    store(&StoragePayload::showDockIcon, value, &AppSettings::showDockIconChanged);
}

void AppSettings::setRefreshInterval(RefreshIntervalPreset value)
{
    store(&StoragePayload::refreshInterval, value, &AppSettings::refreshIntervalChanged);
}

void AppSettings::setAutoThrottleOnBattery(bool value)
{
    store(&StoragePayload::autoThrottleOnBattery, value, &AppSettings::autoThrottleOnBatteryChanged);
}

void AppSettings::setHistorySamples(int64_t value)
{
    store(&StoragePayload::historySamples, value, &AppSettings::historySamplesChanged);
}

void AppSettings::setHudOpacity(double value)
{
    // The value is taken without a range check. While it is not finite, encode() refuses the whole
    // record, so changes to other settings stay in memory as well until a finite value is set.
    store(&StoragePayload::hudOpacity, value, &AppSettings::hudOpacityChanged);
}

void AppSettings::setHudClickThrough(bool value)
{
    store(&StoragePayload::hudClickThrough, value, &AppSettings::hudClickThroughChanged);
}

void AppSettings::setMenuBarBackgroundOpacity(double value)
{
    store(&StoragePayload::menuBarBackgroundOpacity, value, &AppSettings::menuBarBackgroundOpacityChanged);
}

void AppSettings::setAlertRules(AlertRuleConfig value)
{
    // The rules are replaced as a unit: to change one of them, a caller passes a copy of the
    // current rules with that member altered.
    store(&StoragePayload::alertRules, std::move(value), &AppSettings::alertRulesChanged);
}

void AppSettings::setCardExpanded(DashboardCardKind kind, bool expanded)
{
    // Works on a copy and hands it to the setter, so the change is saved and signalled like any
    // other, even when the card was already in the wanted state.
    std::set<DashboardCardKind> cards = m.expandedCards;
    if (expanded)
        cards.insert(kind);
    else
        cards.erase(kind);
    setExpandedCards(std::move(cards));
}

bool AppSettings::isCardExpanded(DashboardCardKind kind) const
{
    return m.expandedCards.contains(kind);
}

void AppSettings::resetVisualDefaults()
{
    // Each setter below saves and signals on its own, so slots see the states in between, with
    // some settings reset and others not yet. The modular items and their style, the card
    // switches, the units and the alert rules are left alone.
    const StoragePayload defaults;
    setLayoutMode(defaults.layoutMode);
    setColorStrategy(defaults.colorStrategy);
    setCompactShowTemp(defaults.compactShowTemp);
    setCompactShowFan(defaults.compactShowFan);
    setCompactShowNetwork(defaults.compactShowNetwork);
    setSingleIconItems(defaults.singleIconItems);
    setSingleIconBadgeMode(defaults.singleIconBadgeMode);
    setCompactDashboard(defaults.compactDashboard);
    setExpandedCards(defaults.expandedCards);
    setVisualStyle(defaults.visualStyle);
    setMenuBarBackgroundOpacity(defaults.menuBarBackgroundOpacity);
}

void AppSettings::toggleSingleIconItem(MenuBarModuleKind kind)
{
    if (auto items = toggled(m.singleIconItems, kind))
        setSingleIconItems(std::move(*items));
}

void AppSettings::toggleModularItem(MenuBarModuleKind kind)
{
    if (auto items = toggled(m.enabledModularItems, kind))
        setEnabledModularItems(std::move(*items));
}

void AppSettings::moveSingleIconItem(MenuBarModuleKind kind, int64_t direction)
{
    std::vector<MenuBarModuleKind> items = m.singleIconItems;
    const auto it = std::find(items.begin(), items.end(), kind);
    if (it == items.end())
        return;
    // i and the size are small, so neither bound can overflow; checking `direction` against
    // them avoids forming i + direction when it would not fit.
    const int64_t i = it - items.begin();
    const auto size = static_cast<int64_t>(items.size());
    // With three items, the one at index 2 may move by -2 to 0: a direction of 1 meets size - i =
    // 1 and is refused. A refused move neither saves nor signals.
    if (direction < -i || direction >= size - i)
        return;
    // The two items trade places and those between them stay put: moving the first of {cpu,
    // memory, gpu} by 2 gives {gpu, memory, cpu}.
    std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(i + direction)]);
    setSingleIconItems(std::move(items));
}

double AppSettings::estimatedMenuBarWidthPt() const
{
    switch (m.layoutMode) {
    case MenuBarLayoutMode::compactStack: {
        // The width with neither temperature nor fan. The four cases are whole widths rather than
        // sums, since the middle band is not additive: fan alone counts 97, more than the 95 of
        // both together.
        double width = 43;
        if (m.compactShowTemp && m.compactShowFan)
            width = 95;
        else if (m.compactShowTemp)
            width = 80;
        else if (m.compactShowFan)
            width = 97;
        // The network column adds the same 45 in all four cases, so temperature, fan and network
        // together give 95 + 45 = 140.
        return m.compactShowNetwork ? width + 45 : width;
    }
    case MenuBarLayoutMode::singleIcon: {
        // The setter can leave the list empty, so cpu stands in for it. This also keeps front()
        // valid and stops size() - 1 below from wrapping around.
        const std::vector<MenuBarModuleKind> items
            = m.singleIconItems.empty() ? std::vector {MenuBarModuleKind::cpu} : m.singleIconItems;
        const MenuBarModuleKind first = items.front();
        // A single ring has a width of its own and skips the sum below, which would give 6 + 21 =
        // 27.
        if (items.size() == 1
            && (first == MenuBarModuleKind::cpu || first == MenuBarModuleKind::memory
                || first == MenuBarModuleKind::gpu))
            return 26;
        double width = items.size() == 1 ? 6 : 9;
        for (MenuBarModuleKind kind : items)
            width += singleIconModuleWidth(kind);
        // One gap of 7 between neighbours: cpu and network give 9 + 21 + 34 + 7 = 71, and a
        // battery alone gives 6 + 29 = 35 with no gap.
        width += 7.0 * static_cast<double>(items.size() - 1);
        return std::ceil(width);
    }
    case MenuBarLayoutMode::modular:
        // The lower bound matters only for an empty list, which would otherwise give 0, as the
        // narrowest item is already 34 wide. Two items with icon and value give 120.
        return std::max(
            28.0, modularItemWidth(m.modularStyle) * static_cast<double>(m.enabledModularItems.size()));
    }
    return 0;
}
