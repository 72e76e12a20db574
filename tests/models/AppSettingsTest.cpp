/*
 * Checks how AppSettings reads one JSON record from a key-value store, writes it back and
 * announces its changes. The usual path is to seed a FakeKeyValueStore with bytes, build a
 * settings object on it, call setters, and compare the getters, the stored bytes, the write count
 * and the emitted signals. A setter saves the whole record even when its value is unchanged, and
 * helpers and tests use that to force a save. The stored record and its variants come from a few
 * small JSON builders, so a case usually differs from a complete record in one member. Seeding
 * comes before construction, and the store has to outlive the settings object that writes to it.
 */
#include "models/AppSettings.h"

#include "../support/FakeKeyValueStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <tuple>

// Failures show the JSON text.
void PrintTo(const QJsonObject& object, std::ostream* out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Seeding and reading back both go through this name. If it stopped matching the key AppSettings
// uses, seeded records would go unseen and savedObject would find nothing.
const QString key = QStringLiteral("kestrova.settings.v2");

// Every setting, for comparing two settings objects as a whole.
auto values(const AppSettings& s)
{
    // make_tuple copies each getter's result, so a tuple does not depend on the settings object
    // afterwards. It has 27 elements, one for each member of the record; a setting left out here
    // would not be compared by the test of unreadable values.
    return std::make_tuple(s.layoutMode(), s.colorStrategy(), s.compactShowTemp(), s.compactShowFan(),
        s.compactShowNetwork(), s.singleIconItems(), s.singleIconBadgeMode(), s.enabledModularItems(),
        s.modularStyle(), s.showGPUCard(), s.showNetworkCard(), s.showDiskCard(), s.showBatteryCard(),
        s.compactDashboard(), s.expandedCards(), s.visualStyle(), s.temperatureUnit(), s.networkSpeedInBits(),
        s.appearance(), s.showDockIcon(), s.refreshInterval(), s.autoThrottleOnBattery(), s.historySamples(),
        s.hudOpacity(), s.hudClickThrough(), s.menuBarBackgroundOpacity(), s.alertRules());
}

// The fifteen members of the nested alertRules object. The thresholds 75.5 and 7.5 carry
// fractions, so a reader that cut them to whole numbers would fail the round trip.
QJsonObject storedAlertRules()
{
    return QJsonObject {
        {QStringLiteral("cpuAlertEnabled"), false},
        {QStringLiteral("cpuThresholdPercent"), 75.5},
        {QStringLiteral("cpuDurationSeconds"), 45},
        {QStringLiteral("tempAlertEnabled"), false},
        {QStringLiteral("tempThresholdCelsius"), 80},
        {QStringLiteral("tempDurationSeconds"), 10},
        {QStringLiteral("fanAlertEnabled"), true},
        {QStringLiteral("fanThresholdPercent"), 70},
        {QStringLiteral("fanDurationSeconds"), 25},
        {QStringLiteral("memoryPressureAlertEnabled"), false},
        {QStringLiteral("alertOnMemoryWarning"), true},
        {QStringLiteral("diskAlertEnabled"), false},
        {QStringLiteral("diskLowGBThreshold"), 7.5},
        {QStringLiteral("cooldownMinutes"), 12},
        {QStringLiteral("muteWhenLowPowerOrPresentation"), false},
    };
}

// A stored record in which every member differs from its default.
QJsonObject storedRecord()
{
    // Because the values differ from the defaults, a member that the reader ignored would show up
    // as a default when the record is saved again. The strings are the stored spellings, which
    // need not match the C++ names: "colorful" is read as colorfulAlways and "F" as fahrenheit.
    return QJsonObject {
        {QStringLiteral("layoutMode"), QStringLiteral("modular")},
        {QStringLiteral("colorStrategy"), QStringLiteral("colorful")},
        {QStringLiteral("compactShowTemp"), false},
        {QStringLiteral("compactShowFan"), false},
        {QStringLiteral("compactShowNetwork"), false},
        {QStringLiteral("singleIconItems"), QJsonArray {QStringLiteral("fan"), QStringLiteral("battery")}},
        {QStringLiteral("singleIconBadgeMode"), QStringLiteral("none")},
        {QStringLiteral("enabledModularItems"), QJsonArray {QStringLiteral("gpu"), QStringLiteral("fan")}},
        {QStringLiteral("modularStyle"), QStringLiteral("ring")},
        {QStringLiteral("showGPUCard"), false},
        {QStringLiteral("showNetworkCard"), false},
        {QStringLiteral("showDiskCard"), false},
        {QStringLiteral("showBatteryCard"), false},
        {QStringLiteral("compactDashboard"), false},
        {QStringLiteral("expandedCards"), QJsonArray {QStringLiteral("cpu"), QStringLiteral("disk")}},
        {QStringLiteral("visualStyle"), QStringLiteral("pastelCards")},
        {QStringLiteral("temperatureUnit"), QStringLiteral("F")},
        {QStringLiteral("networkSpeedInBits"), true},
        {QStringLiteral("appearance"), QStringLiteral("dark")},
        {QStringLiteral("showDockIcon"), true},
        {QStringLiteral("refreshInterval"), 0.5},
        {QStringLiteral("autoThrottleOnBattery"), false},
        {QStringLiteral("historySamples"), 120},
        {QStringLiteral("hudOpacity"), 0.5},
        {QStringLiteral("hudClickThrough"), true},
        {QStringLiteral("menuBarBackgroundOpacity"), 0.25},
        {QStringLiteral("alertRules"), storedAlertRules()},
    };
}

// The compact form puts no spaces around the colon. withNumberText searches for exactly that form,
// so an indented format would leave its placeholder in the text.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A key that holds nothing and bytes that do not parse as an object both give an empty object, so
// a failed save appears as a mismatch in the caller's comparison. Tests that must tell the two
// apart look at the raw bytes or the write count.
QJsonObject savedObject(const FakeKeyValueStore& store)
{
    const std::optional<QByteArray> bytes = store.data(key);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// The object is taken by value, so the caller's record is left alone. An Undefined value removes
// the member while Null stores a JSON null, which lets one call build both the "absent" and the
// "null" case.
QJsonObject with(QJsonObject object, const QString& member, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(member);
    else
        object.insert(member, value);
    return object;
}

// Changes one member inside the nested object and puts that object back into a complete record.
// With Undefined as the value, the record keeps its 27 members and alertRules drops to 14.
QJsonObject withAlertRule(const QString& member, const QJsonValue& value)
{
    return with(storedRecord(), QStringLiteral("alertRules"), with(storedAlertRules(), member, value));
}

// Records the name of every signal the settings emit, in order.
class SignalLog : public QObject {
    Q_OBJECT

public:
    // Connects through the meta-object, so a signal added to AppSettings is logged without a
    // change here. Q_OBJECT in a .cpp file also needs the generated AppSettingsTest.moc, which is
    // why it is included at the end of the file.
    explicit SignalLog(AppSettings& settings)
    {
        // indexOfSlot matches the text of the signature. Renaming record() or giving it a
        // parameter would compile but yield index -1 and an invalid slot, and nothing would be
        // logged.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        const QMetaObject* meta = settings.metaObject();
        // Starting at methodOffset leaves out what AppSettings inherits, such as QObject's
        // destroyed, so the lists the tests expect hold only the class's own signals.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                QObject::connect(&settings, meta->method(i), this, slot);
        }
    }

    // The names carry no parameter list, as in "layoutModeChanged", and stand in the order of
    // emission. Their number is also the number of signals received.
    QStringList names;

public slots:
    void record()
    {
        // sender() and senderSignalIndex() are valid only while a signal is invoking this slot.
        // Calling record() directly would dereference a null sender.
        names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
    }
};

using Kind = MenuBarModuleKind;

// The record a settings object with every default writes.
QJsonObject defaultRecord()
{
    // Building the settings object writes nothing, so a setter is given its own current value to
    // make the record appear in the store. Expected defaults therefore come from the writer
    // itself; NoStoredValueGivesTheDefaultsAndWritesNothing checks some of them against literals.
    FakeKeyValueStore store;
    AppSettings settings(store);
    settings.setHistorySamples(settings.historySamples());
    return savedObject(store);
}

// The stored text with one member's value replaced by `number`, written exactly as given.
QByteArray withNumberText(const char* member, const char* number)
{
    // A QJsonValue could not carry text such as 1e999 or 60.0 through unchanged, so the record is
    // first written with the placeholder "@" and the number is put in afterwards. `member` has to
    // be a top-level member; the name of an alert rule would add a new member beside alertRules.
    QJsonObject record = storedRecord();
    record.insert(QString::fromLatin1(member), QStringLiteral("@"));
    QByteArray text = json(record);
    // The pattern includes the quoted name, so only this member is touched. For historySamples and
    // 1e18, "historySamples":"@" becomes "historySamples":1e18, and the number loses the
    // placeholder's quotes.
    text.replace(QByteArray("\"") + member + "\":\"@\"", QByteArray("\"") + member + "\":" + number);
    return text;
}

// Google Test builds a new fixture for each test, so `store` begins empty with no writes. Tests
// that loop over cases use a store of their own per case, since write counts would otherwise add
// up.
class AppSettingsTest : public ::testing::Test {
protected:
    FakeKeyValueStore store;
};

// Spells out defaults as literals. Other tests obtain theirs from a settings object and would go
// along with an accidental change of a default.
TEST_F(AppSettingsTest, NoStoredValueGivesTheDefaultsAndWritesNothing)
{
    AppSettings settings(store);
    EXPECT_EQ(settings.layoutMode(), MenuBarLayoutMode::compactStack);
    EXPECT_EQ(settings.singleIconItems(), std::vector {Kind::cpu});
    EXPECT_EQ(settings.enabledModularItems(),
        (std::vector {Kind::cpu, Kind::memory, Kind::thermal, Kind::network}));
    EXPECT_EQ(settings.expandedCards(), std::set {DashboardCardKind::memory});
    EXPECT_EQ(settings.refreshInterval(), RefreshIntervalPreset::balanced);
    EXPECT_EQ(settings.historySamples(), 60);
    EXPECT_EQ(settings.hudOpacity(), 0.92);
    EXPECT_EQ(settings.alertRules(), AlertRuleConfig {});
    // Loading must leave the store alone: the key stays absent until a setter runs, so merely
    // starting with no settings creates no record.
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_EQ(store.data(key), std::nullopt);
}

// Checks the reading side through the getters first, then the writing side by saving what was
// read. An error made the same way in both directions could pass the round trip, so the getter
// checks are needed as well.
TEST_F(AppSettingsTest, ReadsEveryMemberAndWritesTheSameRecordBack)
{
    QJsonObject record = storedRecord();
    record.insert(
        QStringLiteral("expandedCards"), QJsonArray {QStringLiteral("cpu"), QStringLiteral("disk")});
    store.seed(key, json(record));
    AppSettings settings(store);
    EXPECT_EQ(settings.layoutMode(), MenuBarLayoutMode::modular);
    EXPECT_EQ(settings.colorStrategy(), MenuBarColorStrategy::colorfulAlways);
    EXPECT_EQ(settings.singleIconItems(), (std::vector {Kind::fan, Kind::battery}));
    EXPECT_EQ(settings.expandedCards(), (std::set {DashboardCardKind::cpu, DashboardCardKind::disk}));
    EXPECT_EQ(settings.refreshInterval(), RefreshIntervalPreset::fast);
    EXPECT_EQ(settings.temperatureUnit(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(settings.historySamples(), 120);
    EXPECT_EQ(settings.alertRules().cpuThresholdPercent, 75.5);
    EXPECT_EQ(settings.alertRules().cooldownMinutes, 12);
    EXPECT_EQ(store.writeCount(), 0);

    // Gives the setting the value it already has, so the save contains exactly what was loaded and
    // can be compared with the seeded record.
    settings.setHistorySamples(settings.historySamples());
    EXPECT_EQ(savedObject(store), record);
    // If storedRecord and the writer both lost the same member, the comparison above would still
    // pass. The literal counts, 27 and 15, catch that, and they have to change when a member is
    // added.
    EXPECT_EQ(savedObject(store).size(), 27);
    EXPECT_EQ(savedObject(store).value(QStringLiteral("alertRules")).toObject().size(), 15);
}

// Each of these makes the whole stored value unreadable: every setting takes its default and
// the stored value stays as it was.
std::vector<std::pair<std::string, QByteArray>> unreadableValues()
{
    // These cases spoil the text or its outermost shape. chopped(1) removes just the closing
    // brace, so even a record that is complete but for its last byte counts as unreadable.
    std::vector<std::pair<std::string, QByteArray>> cases = {
        {"not JSON", "not json"},
        {"empty", ""},
        {"cut short", json(storedRecord()).chopped(1)},
        {"an array", "[]"},
        {"a string", "\"modular\""},
        {"alertRules absent",
            json(with(storedRecord(), QStringLiteral("alertRules"), QJsonValue::Undefined))},
        {"alertRules null", json(with(storedRecord(), QStringLiteral("alertRules"), QJsonValue::Null))},
    };
    const QJsonObject record = storedRecord();
    // These five members may be absent or null without spoiling the record, so they are left out
    // of the next loop. AnOptionalMemberAbsentOrNullTakesOnlyItsOwnDefault holds the same list; a
    // member that becomes optional or required has to be changed in both.
    const QStringList optional = {QStringLiteral("compactShowFan"), QStringLiteral("singleIconItems"),
        QStringLiteral("singleIconBadgeMode"), QStringLiteral("visualStyle"),
        QStringLiteral("menuBarBackgroundOpacity")};
    // The other 22 members are required, alertRules among them. Each gives two cases, one without
    // the member and one with a null.
    for (const QString& member : record.keys()) {
        if (!optional.contains(member)) {
            cases.emplace_back(
                member.toStdString() + " absent", json(with(record, member, QJsonValue::Undefined)));
            cases.emplace_back(member.toStdString() + " null", json(with(record, member, QJsonValue::Null)));
        }
    }
    // Every member, required or optional, at both levels, holding a value of another JSON type.
    const QJsonValue others[] = {QStringLiteral("x"), 1, true, QJsonArray {}, QJsonObject {}};
    for (const QString& member : record.keys()) {
        for (const QJsonValue& other : others) {
            // A member's own type is skipped, which leaves four of the five, or 108 cases for 27
            // members. For compactShowTemp the value true is passed over, and the string, number,
            // array and object are tried. Being optional does not help here: a wrong type spoils
            // the record for those members too.
            if (other.type() != record.value(member).type())
                cases.emplace_back(
                    member.toStdString() + " of another type", json(with(record, member, other)));
        }
    }
    const QJsonObject rules = storedAlertRules();
    // The same for the nested rules, four cases for each of fifteen. A missing rule only takes its
    // own default, but a rule of the wrong type makes the entire record unreadable, settings
    // outside alertRules included.
    for (const QString& member : rules.keys()) {
        for (const QJsonValue& other : others) {
            if (other.type() != rules.value(member).type())
                cases.emplace_back("alertRules." + member.toStdString() + " of another type",
                    json(withAlertRule(member, other)));
        }
    }
    // The outer JSON type is right here but the value is not accepted. Names must match exactly,
    // so "Modular" and "CPU" fail. One bad entry spoils a list: "disk" is a card and not a module,
    // so cpu followed by disk is refused as a whole. A refresh interval has to equal a preset,
    // with no tolerance, so 2.0000001 fails. A fractional historySamples is refused and not
    // rounded; -0.5 does not become 0.
    const std::pair<const char*, QJsonValue> noSuchCase[] = {
        {"layoutMode", QStringLiteral("Modular")},
        {"colorStrategy", QStringLiteral("monochromeAlways")},
        {"temperatureUnit", QStringLiteral("celsius")},
        {"singleIconBadgeMode", QStringLiteral("automatic")},
        {"visualStyle", QStringLiteral("clean")},
        {"modularStyle", QStringLiteral("")},
        {"appearance", QStringLiteral("System")},
        {"singleIconItems", QJsonArray {QStringLiteral("cpu"), QStringLiteral("disk")}},
        {"enabledModularItems", QJsonArray {QStringLiteral("CPU")}},
        {"expandedCards", QJsonArray {QStringLiteral("fan")}},
        {"singleIconItems", QJsonArray {1}},
        {"expandedCards", QJsonArray {QJsonValue::Null}},
        {"enabledModularItems", QJsonArray {QJsonArray {QStringLiteral("cpu")}}},
        {"refreshInterval", 3},
        {"refreshInterval", 0.25},
        {"refreshInterval", 10},
        {"refreshInterval", 2.0000001},
        {"historySamples", 1.5},
        {"historySamples", -0.5},
    };
    for (const auto& [member, value] : noSuchCase)
        cases.emplace_back(
            std::string(member) + " unreadable", json(with(record, QString::fromLatin1(member), value)));
    // The integer members inside alertRules follow the same rule as historySamples: 2.5 is refused
    // and not cut to 2.
    cases.emplace_back(
        "cooldownMinutes a fraction", json(withAlertRule(QStringLiteral("cooldownMinutes"), 2.5)));
    // Integers beyond 64 bits (-2^63 - 2048: the reader takes a number just below -2^63 as a
    // double, which rounds it to -2^63 itself).
    for (const char* number : {"9223372036854775808", "-9223372036854777856", "1e19", "-1e19", "1e400"})
        cases.emplace_back(std::string("historySamples ") + number, withNumberText("historySamples", number));
    return cases;
}

TEST_F(AppSettingsTest, AnUnreadableValueGivesEveryDefaultAndStaysStored)
{
    // The reference object is built on an untouched store, so it holds what a first start would
    // give. `empty` is declared before `defaults` because the settings object uses it.
    FakeKeyValueStore empty;
    const AppSettings defaults(empty);
    for (const auto& [why, bytes] : unreadableValues()) {
        FakeKeyValueStore stored;
        stored.seed(key, bytes);
        const AppSettings settings(stored);
        // All settings are compared at once, since a partly applied record would be as wrong as a
        // fully applied one. A failed EXPECT_TRUE does not show the two tuples, so `why` is what
        // identifies the case.
        EXPECT_TRUE(values(settings) == values(defaults)) << why;
        EXPECT_EQ(stored.writeCount(), 0) << why;
        EXPECT_EQ(stored.data(key), bytes) << why;
    }
}

// A record the program could not read (a hand-edited file) is kept aside before the first save
// replaces it, once, the newest one replacing an older one; nothing else changes.
TEST_F(AppSettingsTest, TheFirstSaveKeepsAnUnreadableRecordAside)
{
    // The copy is stored under the settings key with ".unreadable" added. The message check
    // further down searches for that ending.
    const QString aside = QStringLiteral("kestrova.settings.v2.unreadable");
    // Three ways to be unreadable: valid JSON with a module name that is not known, a number too
    // large for a double, and text that stops after 100 bytes.
    const std::pair<const char*, QByteArray> cases[] = {
        {"a module the program does not know",
            json(with(storedRecord(), QStringLiteral("enabledModularItems"),
                QJsonArray {QStringLiteral("cpu"), QStringLiteral("temperature")}))},
        {"a number out of range", withNumberText("hudOpacity", "1e999")},
        {"a file cut short", json(storedRecord()).left(100)},
    };
    for (const auto& [why, bytes] : cases) {
        FakeKeyValueStore stored;
        stored.seed(key, bytes);
        // An older copy is already in place, so the later check on this key shows that the new one
        // replaces it.
        stored.seed(aside, "an older unreadable record");
        AppSettings settings(stored);
        EXPECT_EQ(settings.layoutMode(), MenuBarLayoutMode::compactStack) << why;

        // Where even the copy cannot be written, the user's file is not replaced either.
        stored.setFailWrites(true);
        // The first capture only keeps the output of the failed save out of the count made below.
        // Google Test allows one stderr capture at a time, so it has to be ended before the next
        // begins.
        testing::internal::CaptureStderr();
        settings.setLayoutMode(MenuBarLayoutMode::modular);
        testing::internal::GetCapturedStderr();
        // The setter could not save, so the bytes under the main key must be the seeded ones and
        // isSaved() must report false. The new layout mode lives on in memory and reaches the
        // store with the next successful save.
        EXPECT_EQ(stored.data(key), bytes) << why;
        EXPECT_FALSE(settings.isSaved()) << why;

        stored.setFailWrites(false);
        testing::internal::CaptureStderr();
        // With writes working again, the first setter stores the copy and then the record; the
        // second stores only the record.
        settings.setShowDockIcon(true);
        settings.setHistorySamples(90);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(stored.data(aside), bytes) << why;
        // layoutMode was set while writes were failing. Finding it here shows that a later setter
        // saves everything held in memory and not just its own member.
        EXPECT_EQ(savedObject(stored).value(QStringLiteral("layoutMode")), QStringLiteral("modular")) << why;
        EXPECT_EQ(savedObject(stored).value(QStringLiteral("historySamples")), 90) << why;
        // The failed attempt is not counted: 0 for setLayoutMode, 2 for setShowDockIcon (copy and
        // record) and 1 for setHistorySamples.
        EXPECT_EQ(stored.writeCount(), 3) << why << ": one copy, two saves";
        EXPECT_TRUE(settings.isSaved()) << why;
        // Counts how often the captured output names the copy. Two saves took place but one copy
        // was made, so exactly one mention is expected; searching again from at + 1 finds any
        // further one.
        std::size_t mentions = 0;
        for (auto at = said.find(".unreadable"); at != std::string::npos;
             at = said.find(".unreadable", at + 1))
            ++mentions;
        EXPECT_EQ(mentions, 1) << why << ": " << said;
    }

    // A readable record is replaced without a copy.
    FakeKeyValueStore stored;
    stored.seed(key, json(storedRecord()));
    // The temporary loads the seeded record, saves once and is gone at the end of the statement.
    // One write in total shows that no copy was made.
    AppSettings(stored).setHistorySamples(90);
    EXPECT_EQ(stored.data(aside), std::nullopt);
    EXPECT_EQ(stored.writeCount(), 1);
}

// Compares complete saved records and not single getters, so it also notices when a missing member
// disturbs one of its neighbours.
TEST_F(AppSettingsTest, AnOptionalMemberAbsentOrNullTakesOnlyItsOwnDefault)
{
    const QJsonObject defaultsWritten = defaultRecord();
    const QString optional[] = {QStringLiteral("compactShowFan"), QStringLiteral("singleIconItems"),
        QStringLiteral("singleIconBadgeMode"), QStringLiteral("visualStyle"),
        QStringLiteral("menuBarBackgroundOpacity")};
    for (const QString& member : optional) {
        // Undefined leaves the member out and Null writes it as null; both must lead to the same
        // saved record.
        for (const QJsonValue& missing : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
            FakeKeyValueStore stored;
            stored.seed(key, json(with(storedRecord(), member, missing)));
            AppSettings settings(stored);
            settings.setHistorySamples(settings.historySamples());
            // The expected record is the seeded one with this member at its default. Losing the
            // other values, as with an unreadable record, would fail the comparison.
            EXPECT_EQ(savedObject(stored), with(storedRecord(), member, defaultsWritten.value(member)))
                << member.toStdString() << (missing.isNull() ? " null" : " absent");
        }
    }

    // alertRules itself is required, but each of its fifteen members may be missing, so the loop
    // runs over all of them and needs no list of optional names.
    const QJsonObject defaultRules = defaultsWritten.value(QStringLiteral("alertRules")).toObject();
    for (const QString& member : storedAlertRules().keys()) {
        for (const QJsonValue& missing : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
            FakeKeyValueStore stored;
            stored.seed(key, json(withAlertRule(member, missing)));
            AppSettings settings(stored);
            settings.setHistorySamples(settings.historySamples());
            EXPECT_EQ(savedObject(stored),
                with(storedRecord(), QStringLiteral("alertRules"),
                    with(storedAlertRules(), member, defaultRules.value(member))))
                << "alertRules." << member.toStdString() << (missing.isNull() ? " null" : " absent");
        }
    }
}

TEST_F(AppSettingsTest, EmptyAlertRulesGiveTheirDefaultsAndKeepTheRest)
{
    // An empty object is not the same as an absent or null alertRules: it only means that every
    // rule is missing, so the rest of the record is still used.
    store.seed(key, json(with(storedRecord(), QStringLiteral("alertRules"), QJsonObject {})));
    AppSettings settings(store);
    EXPECT_EQ(settings.alertRules(), AlertRuleConfig {});
    EXPECT_EQ(settings.layoutMode(), MenuBarLayoutMode::modular);
    EXPECT_EQ(settings.historySamples(), 120);
}

// These lists are readable but adjusted while loading. The adjusted form stays in memory and the
// stored text is not touched until something is saved.
TEST_F(AppSettingsTest, LoadFixesUpTheListsWithoutWritingBack)
{
    QJsonObject record = storedRecord();
    record.insert(QStringLiteral("singleIconItems"), QJsonArray {});
    record.insert(QStringLiteral("enabledModularItems"), QJsonArray {});
    record.insert(QStringLiteral("expandedCards"),
        QJsonArray {QStringLiteral("cpu"), QStringLiteral("cpu"), QStringLiteral("disk")});
    store.seed(key, json(record));
    {
        const AppSettings settings(store);
        EXPECT_EQ(settings.singleIconItems(), std::vector {Kind::cpu});
        // An empty module list becomes cpu and memory, which is not the default for a first start:
        // that has thermal and network as well.
        EXPECT_EQ(settings.enabledModularItems(), (std::vector {Kind::cpu, Kind::memory}));
        // Expanded cards are held in a set, so the repeated "cpu" collapses into one entry.
        EXPECT_EQ(settings.expandedCards(), (std::set {DashboardCardKind::cpu, DashboardCardKind::disk}));
    }
    // The inner block has ended by now, so the check also covers a write made while the settings
    // object is destroyed.
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_EQ(store.data(key), json(record));

    // Module lists are vectors and keep repeats and order, unlike the expanded cards: cpu, fan,
    // cpu is read back as three entries.
    const QJsonArray repeated {QStringLiteral("cpu"), QStringLiteral("fan"), QStringLiteral("cpu")};
    FakeKeyValueStore other;
    other.seed(key, json(with(storedRecord(), QStringLiteral("enabledModularItems"), repeated)));
    EXPECT_EQ(AppSettings(other).enabledModularItems(), (std::vector {Kind::cpu, Kind::fan, Kind::cpu}));
}

TEST_F(AppSettingsTest, NumbersAreHeldAsStored)
{
    // Whole numbers count as integers however they are spelled, so 60.0 and 6e1 both give 60. The
    // range runs to both ends of int64_t; a value one past the upper end is among the unreadable
    // cases.
    const std::pair<const char*, int64_t> integers[] = {
        {"-5", -5},
        {"0", 0},
        {"60.0", 60},
        {"6e1", 60},
        {"9007199254740991", 9007199254740991},
        {"-9007199254740991", -9007199254740991},
        // Beyond 2^53, where a double would round them.
        {"9007199254740993", 9007199254740993},
        {"-9007199254740993", -9007199254740993},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"1e18", 1'000'000'000'000'000'000},
    };
    for (const auto& [text, expected] : integers) {
        FakeKeyValueStore stored;
        // The number goes in as text, so the reader meets the spelling from the table and not one
        // chosen by the JSON writer.
        stored.seed(key, withNumberText("historySamples", text));
        EXPECT_EQ(AppSettings(stored).historySamples(), expected) << text;
    }
    // An opacity above 1 comes back as stored: loading does not clamp it.
    store.seed(key, json(with(storedRecord(), QStringLiteral("hudOpacity"), 1.5)));
    EXPECT_EQ(AppSettings(store).hudOpacity(), 1.5);
}

// A member that is not known does not make the record unreadable, in contrast to an unknown value
// in a known member.
TEST_F(AppSettingsTest, UnknownMembersAreIgnoredAndDropAtTheNextSave)
{
    QJsonObject record = with(storedRecord(), QStringLiteral("futureSetting"), 1);
    record.insert(QStringLiteral("alertRules"), with(storedAlertRules(), QStringLiteral("futureRule"), true));
    store.seed(key, json(record));
    AppSettings settings(store);
    EXPECT_EQ(settings.layoutMode(), MenuBarLayoutMode::modular);
    // Saves without changing a setting. The record is written from the settings held in memory, so
    // the extra members at both levels disappear.
    settings.setLayoutMode(MenuBarLayoutMode::modular);
    EXPECT_FALSE(savedObject(store).contains(QStringLiteral("futureSetting")));
    EXPECT_EQ(savedObject(store).value(QStringLiteral("alertRules")).toObject(), storedAlertRules());
}

TEST_F(AppSettingsTest, EverySettingSavesOnceThenAnnouncesItself)
{
    // Only cooldownMinutes differs from the default rules. The expected JSON is built the same
    // way, from the default record with that one member replaced.
    AlertRuleConfig rules;
    rules.cooldownMinutes = 9;
    QJsonObject rulesWritten = defaultRecord().value(QStringLiteral("alertRules")).toObject();
    rulesWritten.insert(QStringLiteral("cooldownMinutes"), 9);

    // `member` is both the JSON name and the stem of the signal name: historySamples is checked in
    // the saved record and expected as historySamplesChanged. `written` is the stored form, which
    // may differ from the C++ value, such as "F" for fahrenheit.
    struct Case {
        const char* member;
        std::function<void(AppSettings&)> assign;
        QJsonValue written;
    };
    // One case for each of the 27 members. A new setting needs a row here, since the table is not
    // derived from the record.
    const Case cases[] = {
        {"layoutMode", [](AppSettings& s) { s.setLayoutMode(MenuBarLayoutMode::singleIcon); },
            QStringLiteral("singleIcon")},
        {"colorStrategy", [](AppSettings& s) { s.setColorStrategy(MenuBarColorStrategy::alertTintOnly); },
            QStringLiteral("alertTintOnly")},
        {"compactShowTemp", [](AppSettings& s) { s.setCompactShowTemp(false); }, false},
        {"compactShowFan", [](AppSettings& s) { s.setCompactShowFan(false); }, false},
        {"compactShowNetwork", [](AppSettings& s) { s.setCompactShowNetwork(false); }, false},
        {"singleIconItems",
            [](AppSettings& s) {
                // The order passed in is kept, so gpu stays ahead of cpu in the saved array.
                s.setSingleIconItems({Kind::gpu, Kind::cpu});
            },
            QJsonArray {QStringLiteral("gpu"), QStringLiteral("cpu")}},
        {"singleIconBadgeMode", [](AppSettings& s) { s.setSingleIconBadgeMode(SingleIconBadgeMode::always); },
            QStringLiteral("always")},
        {"enabledModularItems", [](AppSettings& s) { s.setEnabledModularItems({Kind::battery}); },
            QJsonArray {QStringLiteral("battery")}},
        {"modularStyle", [](AppSettings& s) { s.setModularStyle(ModuleDisplayStyle::sparkline); },
            QStringLiteral("sparkline")},
        {"showGPUCard", [](AppSettings& s) { s.setShowGPUCard(false); }, false},
        {"showNetworkCard", [](AppSettings& s) { s.setShowNetworkCard(false); }, false},
        {"showDiskCard", [](AppSettings& s) { s.setShowDiskCard(false); }, false},
        {"showBatteryCard", [](AppSettings& s) { s.setShowBatteryCard(false); }, false},
        {"compactDashboard", [](AppSettings& s) { s.setCompactDashboard(false); }, false},
        {"expandedCards",
            [](AppSettings& s) {
                // A set is written in its own order and not in that of the call: gpu, thermal is
                // saved as thermal, gpu.
                s.setExpandedCards({DashboardCardKind::gpu, DashboardCardKind::thermal});
            },
            QJsonArray {QStringLiteral("thermal"), QStringLiteral("gpu")}},
        {"visualStyle", [](AppSettings& s) { s.setVisualStyle(DashboardVisualStyle::pastelCards); },
            QStringLiteral("pastelCards")},
        {"temperatureUnit", [](AppSettings& s) { s.setTemperatureUnit(TemperatureUnit::fahrenheit); },
            QStringLiteral("F")},
        {"networkSpeedInBits", [](AppSettings& s) { s.setNetworkSpeedInBits(true); }, true},
        {"appearance", [](AppSettings& s) { s.setAppearance(AppAppearance::light); },
            QStringLiteral("light")},
        {"showDockIcon", [](AppSettings& s) { s.setShowDockIcon(true); }, true},
        {"refreshInterval", [](AppSettings& s) { s.setRefreshInterval(RefreshIntervalPreset::powerSaver); },
            5},
        {"autoThrottleOnBattery", [](AppSettings& s) { s.setAutoThrottleOnBattery(false); }, false},
        {"historySamples", [](AppSettings& s) { s.setHistorySamples(300); }, 300},
        {"hudOpacity", [](AppSettings& s) { s.setHudOpacity(0.75); }, 0.75},
        {"hudClickThrough", [](AppSettings& s) { s.setHudClickThrough(true); }, true},
        {"menuBarBackgroundOpacity", [](AppSettings& s) { s.setMenuBarBackgroundOpacity(0.5); }, 0.5},
        {"alertRules", [&](AppSettings& s) { s.setAlertRules(rules); }, rulesWritten},
    };
    const QJsonObject defaultsWritten = defaultRecord();
    for (const Case& c : cases) {
        const QString member = QString::fromLatin1(c.member);
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        // The log is connected before the assignment, because signals emitted earlier would be
        // missed.
        SignalLog log(settings);
        c.assign(settings);
        EXPECT_EQ(stored.writeCount(), 1) << c.member;
        // The general `changed` comes first and the setting's own signal second. Observers may
        // depend on that order, so it is compared as a list.
        EXPECT_EQ(log.names, (QStringList {QStringLiteral("changed"), member + QStringLiteral("Changed")}))
            << c.member;
        // Starting from an empty store, the saved record must equal the defaults with this one
        // member replaced, so a setter that wrote to the wrong member fails as well.
        EXPECT_EQ(savedObject(stored), with(defaultsWritten, member, c.written)) << c.member;
    }
}

// Setters do not compare the old value with the new one. Adding such a check would break this test
// and also defaultRecord and the round-trip tests, which store an unchanged value to force a save.
TEST_F(AppSettingsTest, StoringTheCurrentValueStillSavesAndAnnounces)
{
    AppSettings settings(store);
    SignalLog log(settings);
    settings.setLayoutMode(settings.layoutMode());
    settings.setAlertRules(settings.alertRules());
    EXPECT_EQ(store.writeCount(), 2);
    EXPECT_EQ(log.names,
        (QStringList {QStringLiteral("changed"), QStringLiteral("layoutModeChanged"),
            QStringLiteral("changed"), QStringLiteral("alertRulesChanged")}));
}

TEST_F(AppSettingsTest, ChangingOneAlertRuleIsOneStoreOfTheWholeRecord)
{
    AppSettings settings(store);
    int announced = 0;
    // The checks run inside the handler, at the moment of the announcement, and so fix the order
    // within the setter: update memory, save, then emit.
    QObject::connect(&settings, &AppSettings::alertRulesChanged, [&](const AlertRuleConfig& value) {
        ++announced;
        EXPECT_EQ(value.tempThresholdCelsius, 70);
        EXPECT_EQ(settings.alertRules(), value) << "the setting holds the new value when it is announced";
        EXPECT_EQ(store.writeCount(), 1) << "the record is saved before it is announced";
    });
    AlertRuleConfig rules = settings.alertRules();
    rules.tempThresholdCelsius = 70;
    settings.setAlertRules(rules);
    // Shows that the handler ran exactly once. Without this, the checks inside it could be skipped
    // unnoticed.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(store.writeCount(), 1);
    const QJsonObject written = savedObject(store).value(QStringLiteral("alertRules")).toObject();
    // One changed rule must not shrink the stored object to that rule; all fifteen members are
    // written.
    EXPECT_EQ(written.size(), 15);
    EXPECT_EQ(written.value(QStringLiteral("tempThresholdCelsius")).toDouble(), 70);
}

// A queued connection delivers later and needs its own copy of the argument, whose type must be
// known to Qt's meta-type system. Both a vector of enums and a plain enum are tried.
TEST_F(AppSettingsTest, QueuedObserversReceiveTheNewValue)
{
    AppSettings settings(store);
    std::vector<Kind> received;
    std::optional<RefreshIntervalPreset> interval;
    QObject context;
    QObject::connect(
        &settings, &AppSettings::enabledModularItemsChanged, &context,
        [&](const std::vector<Kind>& value) { received = value; }, Qt::QueuedConnection);
    QObject::connect(
        &settings, &AppSettings::refreshIntervalChanged, &context,
        [&](RefreshIntervalPreset value) { interval = value; }, Qt::QueuedConnection);
    settings.setEnabledModularItems({Kind::fan, Kind::gpu});
    settings.setRefreshInterval(RefreshIntervalPreset::fast);
    // Nothing may arrive before the event loop runs. This shows that the connection really is
    // queued, so that the checks after processEvents test the copied values.
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (std::vector {Kind::fan, Kind::gpu}));
    EXPECT_EQ(interval, RefreshIntervalPreset::fast);
}

TEST_F(AppSettingsTest, ARecordThatCannotBeWrittenBackKeepsTheLastGoodOne)
{
    // JSON has no form for NaN or infinity, so a record holding one cannot be saved. Being
    // constexpr, both constants can be used in the lambdas below without a capture.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> assign;
    };
    const Case cases[] = {
        {"hudOpacity NaN", [](AppSettings& s) { s.setHudOpacity(nan); }},
        {"hudOpacity infinite", [](AppSettings& s) { s.setHudOpacity(inf); }},
        {"menuBarBackgroundOpacity -inf", [](AppSettings& s) { s.setMenuBarBackgroundOpacity(-inf); }},
        {"cpuThresholdPercent NaN",
            [](AppSettings& s) {
                AlertRuleConfig rules = s.alertRules();
                rules.cpuThresholdPercent = nan;
                s.setAlertRules(rules);
            }},
        {"diskLowGBThreshold infinite",
            [](AppSettings& s) {
                AlertRuleConfig rules = s.alertRules();
                rules.diskLowGBThreshold = inf;
                s.setAlertRules(rules);
            }},
    };
    for (const Case& c : cases) {
        FakeKeyValueStore stored;
        stored.seed(key, json(storedRecord()));
        AppSettings settings(stored);
        SignalLog log(settings);
        c.assign(settings);
        // The failed save does not hold back the signals: `changed` and the setting's own signal
        // still arrive.
        EXPECT_EQ(log.names.size(), 2) << c.what << ": the change is still announced";
        // showDockIcon is an ordinary boolean, but its save covers the whole record, which still
        // contains the unwritable number. So this setter writes nothing either and the seeded
        // bytes stay.
        settings.setShowDockIcon(false);
        EXPECT_EQ(stored.writeCount(), 0) << c.what;
        EXPECT_EQ(stored.data(key), json(storedRecord())) << c.what;
        EXPECT_FALSE(settings.showDockIcon()) << c.what << ": the settings in memory keep their new values";

        // Once the unwritable value is replaced, the next save writes every change.
        settings.setHudOpacity(0.3);
        settings.setMenuBarBackgroundOpacity(0.1);
        settings.setHistorySamples(90);
        // Between them, these setters replace each value that the cases spoiled. In the two alert
        // rule cases nothing is written before this call, and its save then also carries the dock
        // icon and history changes made earlier.
        settings.setAlertRules(AlertRuleConfig {});
        EXPECT_EQ(savedObject(stored).value(QStringLiteral("showDockIcon")), false) << c.what;
        EXPECT_EQ(savedObject(stored).value(QStringLiteral("historySamples")), 90) << c.what;
    }
}

TEST_F(AppSettingsTest, EveryIntegerIsWrittenAndReadBackExactly)
{
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    // The first two values are 2^53 + 1 and its negative, the smallest whole numbers a double
    // cannot hold; the others are the ends of the range. Passing through a double would change
    // 9007199254740993 to 9007199254740992.
    for (const int64_t value : {int64_t {9007199254740993}, int64_t {-9007199254740993}, max, min}) {
        SCOPED_TRACE(value);
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        AlertRuleConfig rules;
        // All four integer members of the rules get the same extreme value, so one pass covers
        // them together with historySamples.
        rules.cpuDurationSeconds = value;
        rules.tempDurationSeconds = value;
        rules.fanDurationSeconds = value;
        rules.cooldownMinutes = value;
        settings.setAlertRules(rules);
        settings.setHistorySamples(value);
        EXPECT_EQ(stored.writeCount(), 2);
        const QByteArray text = stored.data(key).value_or(QByteArray());
        // Looks at the text and not at a parsed number, so an exponent form would fail even if it
        // read back equal.
        EXPECT_TRUE(text.contains("\"historySamples\":" + QByteArray::number(value))) << text.toStdString();

        // A second object on the same store has only the saved bytes to go by, so equality here
        // means that the text carried the exact numbers.
        const AppSettings reread(stored);
        EXPECT_EQ(reread.historySamples(), value);
        EXPECT_EQ(reread.alertRules(), rules);
    }
}

TEST_F(AppSettingsTest, SetCardExpandedAlwaysStoresTheSet)
{
    struct Case {
        DashboardCardKind kind;
        bool expanded;
        std::set<DashboardCardKind> expected;
    };
    // Each case starts from the default set, which holds only memory. Expanding memory and
    // collapsing disk change nothing but still count as one store. Collapsing memory leaves the
    // set empty, which is allowed here, unlike for the module lists.
    const Case cases[] = {
        {DashboardCardKind::memory, true, {DashboardCardKind::memory}},
        {DashboardCardKind::cpu, true, {DashboardCardKind::cpu, DashboardCardKind::memory}},
        {DashboardCardKind::memory, false, {}},
        {DashboardCardKind::disk, false, {DashboardCardKind::memory}},
    };
    for (const Case& c : cases) {
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        SignalLog log(settings);
        settings.setCardExpanded(c.kind, c.expanded);
        EXPECT_EQ(settings.expandedCards(), c.expected);
        EXPECT_EQ(settings.isCardExpanded(c.kind), c.expanded);
        EXPECT_EQ(stored.writeCount(), 1);
        EXPECT_EQ(
            log.names, (QStringList {QStringLiteral("changed"), QStringLiteral("expandedCardsChanged")}));
    }
}

// Starts from a record whose values all differ from the defaults, so a setting that is reset by
// mistake can be told from one that is left alone.
TEST_F(AppSettingsTest, ResetVisualDefaultsStoresElevenSettingsOneByOne)
{
    store.seed(key, json(storedRecord()));
    AppSettings settings(store);
    SignalLog log(settings);
    settings.resetVisualDefaults();
    // Each of the eleven settings goes through its own save, so the store is written eleven times
    // and not once at the end.
    EXPECT_EQ(store.writeCount(), 11);

    // The order matters: the expected signals are built from this list, so it has to follow the
    // order in which the reset stores its settings.
    const QStringList reset
        = {QStringLiteral("layoutMode"), QStringLiteral("colorStrategy"), QStringLiteral("compactShowTemp"),
            QStringLiteral("compactShowFan"), QStringLiteral("compactShowNetwork"),
            QStringLiteral("singleIconItems"), QStringLiteral("singleIconBadgeMode"),
            QStringLiteral("compactDashboard"), QStringLiteral("expandedCards"),
            QStringLiteral("visualStyle"), QStringLiteral("menuBarBackgroundOpacity")};
    QStringList expectedSignals;
    QJsonObject expected = storedRecord();
    const QJsonObject defaultsWritten = defaultRecord();
    for (const QString& member : reset) {
        // Two signals per setting, 22 in all. Only the listed members take their defaults in
        // `expected`; others, such as modularStyle and enabledModularItems, keep the stored
        // values.
        expectedSignals << QStringLiteral("changed") << member + QStringLiteral("Changed");
        expected.insert(member, defaultsWritten.value(member));
    }
    EXPECT_EQ(log.names, expectedSignals);
    EXPECT_EQ(savedObject(store), expected);

    // Already at the defaults, it still stores all eleven.
    settings.resetVisualDefaults();
    EXPECT_EQ(store.writeCount(), 22);
}

TEST_F(AppSettingsTest, TogglingAModuleNeverEmptiesTheList)
{
    using List = std::vector<Kind>;
    struct Case {
        bool singleIcon;
        List before;
        Kind kind;
        std::optional<List> after; // absent: nothing is stored
    };
    // Toggling a kind that is present removes its first occurrence only: cpu, fan, cpu becomes
    // fan, cpu. A kind that is not in the list is added at the end. Removing the sole entry is
    // refused, and then nothing is saved. Both lists follow these rules.
    const Case cases[] = {
        {true, {Kind::cpu}, Kind::cpu, std::nullopt},
        {true, {Kind::cpu, Kind::fan, Kind::cpu}, Kind::cpu, List {Kind::fan, Kind::cpu}},
        {true, {Kind::cpu}, Kind::gpu, List {Kind::cpu, Kind::gpu}},
        {false, {Kind::memory}, Kind::memory, std::nullopt},
        {false, {Kind::cpu, Kind::memory}, Kind::memory, List {Kind::cpu}},
        {false, {Kind::cpu}, Kind::battery, List {Kind::cpu, Kind::battery}},
    };
    for (const Case& c : cases) {
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        // The starting list is put in place through the setter, which accounts for one write. That
        // is why the expected count is 2 when the toggle stores something and 1 when it does not.
        c.singleIcon ? settings.setSingleIconItems(c.before) : settings.setEnabledModularItems(c.before);
        // Connected only after the starting list is set, so the log holds just the toggle's
        // signals: two, or none when it is refused.
        SignalLog log(settings);
        c.singleIcon ? settings.toggleSingleIconItem(c.kind) : settings.toggleModularItem(c.kind);
        const List& list = c.singleIcon ? settings.singleIconItems() : settings.enabledModularItems();
        EXPECT_EQ(list, c.after.value_or(c.before));
        EXPECT_EQ(stored.writeCount(), c.after ? 2 : 1);
        EXPECT_EQ(log.names.size(), c.after ? 2 : 0);
    }
}

// `count` kinds, going round all seven in turn.
std::vector<Kind> kindsInTurn(std::size_t count)
{
    // The index wraps round, so entry 63 is kind 0 again (63 = 9 * 7). A shorter result is always
    // the beginning of a longer one, which lets the tests compare a trimmed list with
    // kindsInTurn(64).
    const auto all = allCases<Kind>();
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i < count; ++i)
        kinds.push_back(all[i % all.size()]);
    return kinds;
}

TEST_F(AppSettingsTest, ALoadedModuleListKeepsItsFirst64Entries)
{
    for (const QString& member : {QStringLiteral("singleIconItems"), QStringLiteral("enabledModularItems")}) {
        // 64 is the longest list kept whole and 65 the first to lose an entry. The list of 100,000
        // shows that an overlong one is cut and does not make the record unreadable.
        for (const std::size_t count :
            {std::size_t {64}, std::size_t {65}, std::size_t {200}, std::size_t {100'000}}) {
            SCOPED_TRACE(member.toStdString() + " of " + std::to_string(count));
            QJsonArray stored;
            for (const Kind kind : kindsInTurn(count))
                stored.append(rawValue(kind));
            FakeKeyValueStore defaults;
            defaults.seed(key, json(with(storedRecord(), member, stored)));
            const AppSettings settings(defaults);
            const auto& list
                = member == u"singleIconItems" ? settings.singleIconItems() : settings.enabledModularItems();
            EXPECT_EQ(list, kindsInTurn(64));
        }
    }
}

TEST_F(AppSettingsTest, NoChangeGrowsAModuleListBeyond64Entries)
{
    using List = std::vector<Kind>;
    const List full(64, Kind::cpu);
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> change;
        bool singleIcon;
        List expected;
        int writes;
    };
    // Assigning too many modules keeps the first 64 and still saves. Toggling a new kind onto a
    // full list stores nothing, so only the write from filling it remains. Toggling a kind off
    // works at the limit: 64 cpu entries lose one, leaving 63, with a second write.
    const Case cases[] = {
        {"assigning 200 single-icon modules", [](AppSettings& s) { s.setSingleIconItems(kindsInTurn(200)); },
            true, kindsInTurn(64), 1},
        {"assigning 65 modules", [](AppSettings& s) { s.setEnabledModularItems(kindsInTurn(65)); }, false,
            kindsInTurn(64), 1},
        {"toggling a new kind onto a full single-icon list",
            [&](AppSettings& s) {
                s.setSingleIconItems(full);
                s.toggleSingleIconItem(Kind::gpu);
            },
            true, full, 1},
        {"toggling a new kind onto a full module list",
            [&](AppSettings& s) {
                s.setEnabledModularItems(full);
                s.toggleModularItem(Kind::battery);
            },
            false, full, 1},
        {"toggling a kind off a full list",
            [&](AppSettings& s) {
                s.setEnabledModularItems(full);
                s.toggleModularItem(Kind::cpu);
            },
            false, List(63, Kind::cpu), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        c.change(settings);
        EXPECT_EQ(c.singleIcon ? settings.singleIconItems() : settings.enabledModularItems(), c.expected);
        EXPECT_EQ(stored.writeCount(), c.writes);
        const QString member
            = c.singleIcon ? QStringLiteral("singleIconItems") : QStringLiteral("enabledModularItems");
        // The saved array has the same length as the list in memory, so the trimming took place
        // before the save and not only in the getter.
        EXPECT_EQ(
            savedObject(stored).value(member).toArray().size(), static_cast<qsizetype>(c.expected.size()));
    }
}

TEST_F(AppSettingsTest, MovingASingleIconModuleSwapsItWithItsNeighbour)
{
    using List = std::vector<Kind>;
    const List start {Kind::cpu, Kind::memory, Kind::fan};
    struct Case {
        Kind kind;
        int64_t direction;
        std::optional<List> after; // absent: nothing is stored
    };
    // `direction` is an offset: from index 0, cpu with 2 swaps with fan at index 2 and memory
    // keeps its place. A target outside the list or a kind not in it stores nothing, while 0 swaps
    // the entry with itself and does save. For fan at index 2 the largest int64_t gives a sum that
    // does not fit the type, yet the list must stay as it is.
    const Case cases[] = {
        {Kind::cpu, -1, std::nullopt},
        {Kind::fan, 1, std::nullopt},
        {Kind::gpu, 1, std::nullopt},
        {Kind::memory, -1, List {Kind::memory, Kind::cpu, Kind::fan}},
        {Kind::memory, 1, List {Kind::cpu, Kind::fan, Kind::memory}},
        {Kind::cpu, 2, List {Kind::fan, Kind::memory, Kind::cpu}},
        {Kind::cpu, 3, std::nullopt},
        {Kind::cpu, 0, start},
        {Kind::fan, std::numeric_limits<int64_t>::min(), std::nullopt},
        {Kind::fan, std::numeric_limits<int64_t>::max(), std::nullopt},
        {Kind::cpu, std::numeric_limits<int64_t>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        settings.setSingleIconItems(start);
        settings.moveSingleIconItem(c.kind, c.direction);
        // Without an expected result, the list has to equal `start`; the write count below
        // separates that from the offset 0, which leaves the same list but saves it.
        EXPECT_EQ(settings.singleIconItems(), c.after.value_or(start)) << c.direction;
        EXPECT_EQ(stored.writeCount(), c.after ? 2 : 1) << c.direction;
    }
}

TEST_F(AppSettingsTest, EstimatedMenuBarWidth)
{
    using List = std::vector<Kind>;
    const List all {
        Kind::cpu, Kind::memory, Kind::thermal, Kind::fan, Kind::network, Kind::gpu, Kind::battery};
    const List defaultModules {Kind::cpu, Kind::memory, Kind::thermal, Kind::network};
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> configure;
        double width;
    };
    // These helpers return lambdas that capture by value, because the parameters are gone by the
    // time a case runs. Each one also sets the layout mode, so the estimate is made for the mode
    // whose settings it fills in.
    auto compact = [](bool temp, bool fan, bool network) {
        return [=](AppSettings& s) {
            s.setLayoutMode(MenuBarLayoutMode::compactStack);
            s.setCompactShowTemp(temp);
            s.setCompactShowFan(fan);
            s.setCompactShowNetwork(network);
        };
    };
    auto singleIcon = [](List items) {
        return [=](AppSettings& s) {
            s.setLayoutMode(MenuBarLayoutMode::singleIcon);
            s.setSingleIconItems(items);
        };
    };
    auto modular = [](List items, ModuleDisplayStyle style) {
        return [=](AppSettings& s) {
            s.setLayoutMode(MenuBarLayoutMode::modular);
            s.setEnabledModularItems(items);
            s.setModularStyle(style);
        };
    };
    // The widths are literals, not computed from parts. The network row adds 45 both times it is
    // the only difference: 43 to 88, and 95 to 140. Temperature and fan do not simply add up: 80
    // and 97 alone, 95 together. In the single-icon mode a repeated module takes its space again,
    // so cpu twice is as wide as cpu and memory, 58.
    const Case cases[] = {
        {"two rows, everything", compact(true, true, true), 140},
        {"two rows, temperature", compact(true, false, false), 80},
        {"two rows, fan", compact(false, true, false), 97},
        {"two rows, temperature and fan", compact(true, true, false), 95},
        {"two rows, nothing", compact(false, false, false), 43},
        {"two rows, network", compact(false, false, true), 88},
        {"single icon, cpu", singleIcon({Kind::cpu}), 26},
        {"single icon, gpu", singleIcon({Kind::gpu}), 26},
        {"single icon, thermal", singleIcon({Kind::thermal}), 40},
        {"single icon, fan", singleIcon({Kind::fan}), 51},
        {"single icon, battery", singleIcon({Kind::battery}), 35},
        {"single icon, cpu and memory", singleIcon({Kind::cpu, Kind::memory}), 58},
        {"single icon, cpu twice", singleIcon({Kind::cpu, Kind::cpu}), 58},
        {"single icon, all seven", singleIcon(all), 256},
        {"single icon, empty", singleIcon({}), 26},
        {"modules, four with labels", modular(defaultModules, ModuleDisplayStyle::iconAndValue), 240},
        {"modules, one ring", modular({Kind::cpu}, ModuleDisplayStyle::ring), 34},
        {"modules, two bars", modular({Kind::cpu, Kind::gpu}, ModuleDisplayStyle::bar), 80},
        {"modules, none", modular({}, ModuleDisplayStyle::valueOnly), 28},
    };
    for (const Case& c : cases) {
        FakeKeyValueStore stored;
        AppSettings settings(stored);
        c.configure(settings);
        // The doubles are compared exactly, without a tolerance, so even a small rounding
        // difference in the estimate would fail.
        EXPECT_EQ(settings.estimatedMenuBarWidthPt(), c.width) << c.what;
    }
}

} // namespace

#include "AppSettingsTest.moc"
