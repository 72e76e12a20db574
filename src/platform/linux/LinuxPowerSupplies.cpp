/*
 * Reads the uevent file of each power supply and turns the figures into two dictionaries, one
 * describing the power source and one the smart battery. A request goes through reading(), which
 * either reuses the last result or calls walk(); walk() lists the class directory, parses each
 * file with parseUevent() and passes the supplies to describe(). Several internal batteries are
 * merged into one. The directory and the files stay open between walks, and the last result is
 * shared so that both views can describe the same moment.
 */
#include "platform/linux/LinuxPowerSupplies.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/linux/UeventText.h"

namespace {

// No sysfs attribute is larger than a page; anything much larger is not a uevent file.
constexpr std::size_t maxUeventSize = 16 * 1024;
// A walk serves the other view of the same reading only this soon after it.
constexpr double sameReadingSeconds = 1.0;

using Type = PowerSupplyUevent::Type;
using Status = PowerSupplyUevent::Status;

// A UPS gets its own type because describe() counts it neither as a battery bay nor as an adapter.
// An unknown type is likewise passed over.
Type typeFrom(std::string_view text)
{
    if (text == "Battery")
        return Type::battery;
    if (text == "UPS")
        return Type::ups;
    if (text.empty() || text == "Unknown")
        return Type::unknown;
    return Type::adapter; // Mains, USB and its kinds, Wireless, BrickID
}

// An unknown status sets none of the charging, discharging and external power flags in describe().
Status statusFrom(std::string_view text)
{
    if (text == "Charging")
        return Status::charging;
    if (text == "Discharging")
        return Status::discharging;
    if (text == "Not charging")
        return Status::notCharging;
    if (text == "Full")
        return Status::full;
    return Status::unknown;
}

// A finite value rounded to a whole number, when it fits.
std::optional<int64_t> whole(double value)
{
    // The bound stays below the int64_t maximum of about 9.22e18, because the result of llround is
    // unspecified when the value does not fit.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return std::nullopt;
    return static_cast<int64_t>(std::llround(value));
}

// Used for voltages, where zero or a negative figure counts as missing. That also keeps it from
// becoming a divisor.
std::optional<double> positive(std::optional<int64_t> value)
{
    if (value && *value > 0)
        return static_cast<double>(*value);
    return std::nullopt;
}

// One internal battery in the keys' units, plus the energies and power for the time estimates.
struct Battery {
    std::optional<double> designMah;
    std::optional<double> fullMah;
    std::optional<double> nowMah;
    std::optional<double> voltageMv;
    std::optional<double> currentMa; // signed: negative while discharging
    // Energies and power stay in the kernel's micro units, since dividing one by the other gives
    // hours directly.
    std::optional<double> energyNowUwh;
    std::optional<double> energyFullUwh;
    std::optional<double> powerUw; // magnitude
};

// Supplies report either charge and current or energy and power. Each figure is taken directly
// where it exists and otherwise converted through a voltage; without a usable voltage it stays
// absent.
Battery figuresOf(const PowerSupplyUevent& u)
{
    Battery b;
    const auto voltageNow = positive(u.voltageNow);
    // Energies become charges at the design voltage, the figure the capacity was rated at,
    // so that full and design capacity keep their ratio.
    const auto ratedVoltage = positive(u.voltageMinDesign) ? positive(u.voltageMinDesign) : voltageNow;
    // Microampere-hours divided by 1000 give mAh. From energy, 50,000,000 uWh at 11,100,000 uV is
    // about 4.505 Ah, hence 4505 mAh once rounded.
    const auto charge = [&](std::optional<int64_t> uah, std::optional<int64_t> uwh) -> std::optional<double> {
        if (uah)
            return static_cast<double>(*uah) / 1000.0;
        if (uwh && ratedVoltage)
            return static_cast<double>(*uwh) / *ratedVoltage * 1000.0;
        return std::nullopt;
    };
    b.designMah = charge(u.chargeFullDesign, u.energyFullDesign);
    b.fullMah = charge(u.chargeFull, u.energyFull);
    b.nowMah = charge(u.chargeNow, u.energyNow);
    if (voltageNow)
        b.voltageMv = *voltageNow / 1000.0;

    // Taken without its sign first. Power over voltage gives amperes, so 12,000,000 uW at
    // 12,000,000 uV is 1 A, or 1000 mA.
    std::optional<double> magnitudeMa;
    if (u.currentNow)
        magnitudeMa = std::fabs(static_cast<double>(*u.currentNow)) / 1000.0;
    else if (u.powerNow && voltageNow)
        magnitudeMa = std::fabs(static_cast<double>(*u.powerNow)) / *voltageNow * 1000.0;
    // With any other status the driver's own sign is kept, and a current derived from power counts
    // as positive.
    if (magnitudeMa) {
        // Drivers disagree on the sign of current_now; the status says which way it flows.
        if (u.status == Status::discharging)
            b.currentMa = -*magnitudeMa;
        else if (u.status == Status::charging)
            b.currentMa = *magnitudeMa;
        else
            b.currentMa = u.currentNow ? static_cast<double>(*u.currentNow) / 1000.0 : *magnitudeMa;
    }

    // Times come from energy over power at the present voltage, which for a battery counted
    // in charge is its charge over its current.
    const auto energy = [&](std::optional<int64_t> uwh, std::optional<int64_t> uah) -> std::optional<double> {
        // Charge times voltage is scaled back to uWh: 4,000,000 uAh at 12,000,000 uV gives
        // 48,000,000 uWh, which is 48 Wh.
        if (uwh)
            return static_cast<double>(*uwh);
        if (uah && voltageNow)
            return static_cast<double>(*uah) * *voltageNow / 1e6;
        return std::nullopt;
    };
    b.energyNowUwh = energy(u.energyNow, u.chargeNow);
    b.energyFullUwh = energy(u.energyFull, u.chargeFull);
    // The magnitude is enough, as the status decides whether the time is one to full or to empty.
    // From current, 1,500,000 uA at 12,000,000 uV gives 18,000,000 uW.
    if (u.powerNow)
        b.powerUw = std::fabs(static_cast<double>(*u.powerNow));
    else if (u.currentNow && voltageNow)
        b.powerUw = std::fabs(static_cast<double>(*u.currentNow)) * *voltageNow / 1e6;
    return b;
}

// The sum of one figure over all batteries; absent unless every battery has it, since a
// partial sum would distort the ratios taken from it.
template<typename Get> std::optional<double> sumOfAll(const std::vector<Battery>& batteries, Get get)
{
    // An empty list would give 0 rather than nothing; describe() returns before it gets here
    // without a battery.
    double sum = 0;
    for (const Battery& b : batteries) {
        const std::optional<double> v = get(b);
        if (!v)
            return std::nullopt;
        sum += *v;
    }
    return sum;
}

// A missing value, or one that does not fit, leaves the key out instead of writing a zero that
// would look like a measurement.
void setWhole(PropertyDictionary& dict, const QString& key, std::optional<double> value)
{
    if (!value)
        return;
    if (const auto n = whole(*value))
        dict.set(key, PropertyNumber::fromInt(*n));
}

// The average is used when the momentary time is absent, not when it is negative. Seconds are cut
// to whole minutes, so 5459 gives 90. An empty result lets describe() estimate from energy and
// power.
std::optional<int64_t> minutesFromSeconds(std::optional<int64_t> now, std::optional<int64_t> average)
{
    const auto seconds = now ? now : average;
    if (!seconds || *seconds < 0)
        return std::nullopt;
    return *seconds / 60;
}

// Whole minutes, rounded down so the estimate never promises more than the battery holds.
std::optional<int64_t> minutesFromHours(double hours)
{
    // Checked before the cast, which is undefined for values outside the range. The upper limit
    // gives at most 6e10 minutes, and 1.999 hours becomes 119.
    if (!std::isfinite(hours) || hours < 0 || hours > 1e9)
        return std::nullopt;
    return static_cast<int64_t>(std::floor(hours * 60.0));
}

} // namespace

// The class path is built from m_roots because the parameter has been moved from by then, so
// m_roots must be declared before m_classPath. Nothing is opened until the first walk.
LinuxPowerSupplies::LinuxPowerSupplies(LinuxRoots roots, const Clock& clock)
    : m_roots(std::move(roots))
    , m_clock(clock)
    , m_classPath(m_roots.sys + "/class/power_supply")
{
}

LinuxPowerSupplies::~LinuxPowerSupplies()
{
    if (m_classDir)
        ::closedir(m_classDir);
}

// Keys without the class prefix are ignored, and a figure whose key is missing keeps its initial
// value. describe() relies on that to tell a missing figure from a zero.
PowerSupplyUevent LinuxPowerSupplies::parseUevent(std::string_view text)
{
    PowerSupplyUevent u;
    constexpr std::string_view prefix = "POWER_SUPPLY_";
    UeventText::forEach(text, [&u, prefix](std::string_view key, std::string_view value) {
        if (!key.starts_with(prefix))
            return;
        key.remove_prefix(prefix.size());
        if (key == "TYPE") {
            u.type = typeFrom(value);
            return;
        }
        if (key == "STATUS") {
            u.status = statusFrom(value);
            return;
        }
        if (key == "SCOPE") {
            // Marks a supply that belongs to a peripheral, such as a mouse battery, which
            // describe() leaves out.
            u.deviceScope = value == "Device";
            return;
        }
        // Maps each numeric key to the member it fills, so a new figure needs one more row and a
        // member. Keys must match in full, which keeps CHARGE_FULL apart from CHARGE_FULL_DESIGN.
        static constexpr std::pair<std::string_view, std::optional<int64_t> PowerSupplyUevent::*> numbers[]
            = {
                {"ONLINE", &PowerSupplyUevent::online},
                {"PRESENT", &PowerSupplyUevent::present},
                {"CAPACITY", &PowerSupplyUevent::capacity},
                {"CYCLE_COUNT", &PowerSupplyUevent::cycleCount},
                {"VOLTAGE_NOW", &PowerSupplyUevent::voltageNow},
                {"VOLTAGE_MIN_DESIGN", &PowerSupplyUevent::voltageMinDesign},
                {"VOLTAGE_MAX", &PowerSupplyUevent::voltageMax},
                {"CURRENT_NOW", &PowerSupplyUevent::currentNow},
                {"CURRENT_MAX", &PowerSupplyUevent::currentMax},
                {"POWER_NOW", &PowerSupplyUevent::powerNow},
                {"CHARGE_NOW", &PowerSupplyUevent::chargeNow},
                {"CHARGE_FULL", &PowerSupplyUevent::chargeFull},
                {"CHARGE_FULL_DESIGN", &PowerSupplyUevent::chargeFullDesign},
                {"ENERGY_NOW", &PowerSupplyUevent::energyNow},
                {"ENERGY_FULL", &PowerSupplyUevent::energyFull},
                {"ENERGY_FULL_DESIGN", &PowerSupplyUevent::energyFullDesign},
                {"TEMP", &PowerSupplyUevent::temp},
                {"TIME_TO_EMPTY_NOW", &PowerSupplyUevent::timeToEmptyNow},
                {"TIME_TO_EMPTY_AVG", &PowerSupplyUevent::timeToEmptyAvg},
                {"TIME_TO_FULL_NOW", &PowerSupplyUevent::timeToFullNow},
                {"TIME_TO_FULL_AVG", &PowerSupplyUevent::timeToFullAvg},
            };
        for (const auto& [name, field] : numbers) {
            if (key == name) {
                u.*field = UeventText::number<int64_t>(value);
                return;
            }
        }
    });
    return u;
}

// Depends on nothing but the supplies given. Without a battery bay both lists stay empty; with
// only empty bays there is a smart battery entry but no power source; with at least one battery
// each list gets one merged entry.
LinuxPowerSupplies::Reading LinuxPowerSupplies::describe(std::span<const PowerSupplyUevent> supplies)
{
    Reading reading;
    bool hasBay = false;
    bool hasAdapter = false;
    bool adapterOnline = false;
    std::optional<int64_t> adapterWatts;
    // Points into the caller's supplies, so it is valid for this call only.
    std::vector<const PowerSupplyUevent*> installed;
    for (const PowerSupplyUevent& u : supplies) {
        if (u.deviceScope)
            continue;
        if (u.type == Type::battery) {
            hasBay = true;
            // A driver that does not report presence is taken to have its battery in place.
            if (u.present.value_or(1) != 0)
                installed.push_back(&u);
        } else if (u.type == Type::adapter) {
            // Noted even when offline: an unplugged adapter proves battery operation, while no
            // adapter entry at all leaves the question to the battery status.
            hasAdapter = true;
            if (u.online.value_or(0) > 0) {
                adapterOnline = true;
                // Only a negotiated supply (USB Power Delivery) states what it can give.
                if (u.voltageMax && u.currentMax && *u.voltageMax > 0 && *u.currentMax > 0) {
                    // Microvolts times microamperes are divided by 1e12 to get watts: 20,000,000
                    // and 3,250,000 give 65. With several online adapters the largest figure is
                    // kept, not the sum.
                    const auto watts = whole(
                        static_cast<double>(*u.voltageMax) * static_cast<double>(*u.currentMax) / 1e12);
                    if (watts && *watts >= 1)
                        adapterWatts = std::max(adapterWatts.value_or(0), *watts);
                }
            }
        }
    }
    if (!hasBay)
        return reading;

    bool charging = false;
    bool discharging = false;
    bool onExternalPower = false;
    for (const PowerSupplyUevent* u : installed) {
        charging = charging || u->status == Status::charging;
        discharging = discharging || u->status == Status::discharging;
        // A battery that is full or held at its level is not supplying the machine, so these
        // statuses count as outside power too.
        onExternalPower = onExternalPower || u->status == Status::charging || u->status == Status::full
            || u->status == Status::notCharging;
    }
    // Without an adapter entry, only the battery's status tells whether power comes from outside.
    const bool pluggedIn = hasAdapter ? adapterOnline : onExternalPower;

    PropertyDictionary smart;
    smart.set(QStringLiteral("BatteryInstalled"), !installed.empty());
    smart.set(QStringLiteral("ExternalConnected"), pluggedIn);
    if (adapterWatts)
        smart.set(QStringLiteral("AdapterDetails"),
            PropertyDictionary().set(QStringLiteral("Watts"), PropertyNumber::fromInt(*adapterWatts)));
    // No charge, time or charging state can be given for an empty bay, so just the connection
    // details are reported.
    if (installed.empty()) {
        reading.smartBatteries.emplace_back(std::move(smart));
        return reading;
    }

    // Kept in the same order as `installed`, since the loop below pairs the two by index.
    std::vector<Battery> batteries;
    batteries.reserve(installed.size());
    for (const PowerSupplyUevent* u : installed)
        batteries.push_back(figuresOf(*u));

    smart.set(QStringLiteral("IsCharging"), charging);
    // Cycles and temperature take the highest battery, voltage the average and current the sum.
    // Unlike sumOfAll(), these use whichever batteries report the figure.
    std::optional<int64_t> cycles;
    std::optional<int64_t> temperature;
    std::optional<double> voltageSum;
    int voltages = 0;
    std::optional<double> currentSum;
    for (std::size_t i = 0; i < installed.size(); ++i) {
        const PowerSupplyUevent& u = *installed[i];
        const Battery& b = batteries[i];
        if (u.cycleCount)
            cycles = std::max(cycles.value_or(u.cycleCount.value()), *u.cycleCount);
        // Seeded with the first reading rather than 0, which would hide a temperature below
        // freezing: -50, meaning -5.0 degrees, would lose to it.
        if (u.temp)
            temperature = std::max(temperature.value_or(u.temp.value()), *u.temp);
        if (b.voltageMv) {
            voltageSum = voltageSum.value_or(0) + *b.voltageMv;
            ++voltages;
        }
        // Signed values are added, so one battery charging at 500 mA and another discharging at
        // 1200 mA give -700.
        if (b.currentMa)
            currentSum = currentSum.value_or(0) + *b.currentMa;
    }
    if (cycles)
        smart.set(QStringLiteral("CycleCount"), PropertyNumber::fromInt(*cycles));
    setWhole(smart, QStringLiteral("DesignCapacity"),
        sumOfAll(batteries, [](const Battery& b) { return b.designMah; }));
    // The kernel gives one full capacity, so the same sum fills all three keys.
    const auto fullMah = sumOfAll(batteries, [](const Battery& b) { return b.fullMah; });
    setWhole(smart, QStringLiteral("AppleRawMaxCapacity"), fullMah);
    setWhole(smart, QStringLiteral("NominalChargeCapacity"), fullMah);
    setWhole(smart, QStringLiteral("MaxCapacity"), fullMah);
    setWhole(smart, QStringLiteral("CurrentCapacity"),
        sumOfAll(batteries, [](const Battery& b) { return b.nowMah; }));
    // Divided by the number of batteries that reported a voltage, at least one here: 12000 and
    // 11500 give 11750.
    if (voltageSum)
        setWhole(smart, QStringLiteral("Voltage"), *voltageSum / voltages);
    setWhole(smart, QStringLiteral("InstantAmperage"), currentSum);
    // The kernel counts tenths of a degree; the key counts hundredths.
    if (temperature && *temperature > std::numeric_limits<int64_t>::min() / 10
        && *temperature < std::numeric_limits<int64_t>::max() / 10)
        smart.set(QStringLiteral("Temperature"), PropertyNumber::fromInt(*temperature * 10));

    PropertyDictionary source;
    source.set(QStringLiteral("Type"), QStringLiteral("InternalBattery"));
    const auto energyNow = sumOfAll(batteries, [](const Battery& b) { return b.energyNowUwh; });
    const auto energyFull = sumOfAll(batteries, [](const Battery& b) { return b.energyFullUwh; });
    // Percentages of several batteries cannot be combined without their sizes, so those use
    // energies instead.
    if (installed.size() == 1 && installed.front()->capacity) {
        // The driver's own percentage, as the desktop shows it.
        source.set(QStringLiteral("Current Capacity"), PropertyNumber::fromInt(*installed.front()->capacity));
        source.set(QStringLiteral("Max Capacity"), PropertyNumber::fromInt(100));
    } else if (energyNow && energyFull) {
        // Both figures are in mWh here, and their ratio gives the level: 30000 of 50000 is 60
        // percent.
        setWhole(source, QStringLiteral("Current Capacity"), *energyNow / 1000.0);
        setWhole(source, QStringLiteral("Max Capacity"), *energyFull / 1000.0);
    }
    source.set(QStringLiteral("Is Charging"), charging);
    source.set(QStringLiteral("Power Source State"),
        pluggedIn ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));

    const auto power = sumOfAll(batteries, [](const Battery& b) { return b.powerUw; });
    // The driver's time estimate covers its own battery, so it is used when there is just one.
    const PowerSupplyUevent* only = installed.size() == 1 ? installed.front() : nullptr;
    // Charging is tested first, so a mix of charging and discharging batteries reports a time to
    // full. When neither applies, no time is set.
    if (charging) {
        std::optional<int64_t> minutes
            = only ? minutesFromSeconds(only->timeToFullNow, only->timeToFullAvg) : std::nullopt;
        // With 30 Wh in a 50 Wh battery and 40 W going in, the missing 20 Wh take half an hour, so
        // 30 minutes. A charge above the full figure counts as nothing left to fill.
        if (!minutes && energyNow && energyFull && power && *power > 0)
            minutes = minutesFromHours(std::max(0.0, *energyFull - *energyNow) / *power);
        if (minutes)
            source.set(QStringLiteral("Time to Full Charge"), PropertyNumber::fromInt(*minutes));
    } else if (discharging) {
        std::optional<int64_t> minutes
            = only ? minutesFromSeconds(only->timeToEmptyNow, only->timeToEmptyAvg) : std::nullopt;
        // 30 Wh at a draw of 20 W last 1.5 hours, so 90 minutes. Zero power gives no estimate
        // instead of a division by zero.
        if (!minutes && energyNow && power && *power > 0)
            minutes = minutesFromHours(std::max(0.0, *energyNow) / *power);
        if (minutes)
            source.set(QStringLiteral("Time to Empty"), PropertyNumber::fromInt(*minutes));
    }

    reading.powerSources.emplace_back(std::move(source));
    reading.smartBatteries.emplace_back(std::move(smart));
    return reading;
}

// An empty result means the directory could not be opened, unlike a Reading with empty lists,
// which means there is no battery. When the directory is missing, m_classDir stays null and the
// next walk tries again.
std::optional<LinuxPowerSupplies::Reading> LinuxPowerSupplies::walk()
{
    if (!m_classDir) {
        m_classDir = ::opendir(m_classPath.c_str());
        if (!m_classDir) {
            // Without the class the kernel has no power supply at all: no battery, not a failure.
            if (errno == ENOENT || errno == ENOTDIR)
                return Reading {};
            return std::nullopt;
        }
    } else {
        ::rewinddir(m_classDir);
    }

    m_supplies.clear();
    m_seen.clear();
    while (const dirent* entry = ::readdir(m_classDir)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() == '.')
            continue;
        // Files are kept by supply name, so a supply seen before is read through its existing
        // entry.
        auto file = m_uevents.find(name);
        if (file == m_uevents.end()) {
            std::string path = m_classPath;
            path.append("/").append(name).append("/uevent");
            file
                = m_uevents.emplace(std::string(name), LinuxKernelFile(std::move(path), maxUeventSize)).first;
        }
        // Taken from the map's key, because the view of d_name holds only until the next readdir.
        m_seen.push_back(file->first);
        // A supply that vanished since the listing (an unplugged peripheral) is passed over.
        if (const auto text = file->second.read())
            m_supplies.push_back(parseUevent(*text));
    }
    // Forget the files of supplies that are gone, so their descriptors are closed.
    std::erase_if(m_uevents,
        [this](const auto& item) { return std::ranges::find(m_seen, item.first) == m_seen.end(); });
    return describe(m_supplies);
}

// Each view gets a walk's result at most once. If power sources are asked for at 10.0 s and the
// smart battery at 10.2 s, both share one walk; power sources asked for again at 10.4 s start
// another. A failed walk is shared in the same way. The reference shows new contents after the
// next walk, so the callers copy from it.
const std::optional<LinuxPowerSupplies::Reading>& LinuxPowerSupplies::reading(View view)
{
    // A reference to the view's own flag, so that setting it at the end still works after a walk
    // has cleared both.
    bool& served = view == View::powerSources ? m_servedPowerSources : m_servedSmartBattery;
    const double now = m_clock.absoluteSeconds();
    const double age = now - m_lastTime;
    // A negative age, from a clock that went back, also leads to a new walk.
    if (!m_hasLast || served || !(age >= 0 && age <= sameReadingSeconds)) {
        m_last = walk();
        m_lastTime = now;
        m_hasLast = true;
        m_servedPowerSources = false;
        m_servedSmartBattery = false;
    }
    served = true;
    return m_last;
}

std::optional<std::vector<std::optional<PropertyDictionary>>> LinuxPowerSupplies::snapshot()
{
    const auto& r = reading(View::powerSources);
    if (!r)
        return std::nullopt;
    return r->powerSources;
}

std::optional<std::vector<std::optional<PropertyDictionary>>> LinuxPowerSupplies::smartBatteryServices()
{
    const auto& r = reading(View::smartBattery);
    if (!r)
        return std::nullopt;
    return r->smartBatteries;
}

// The reader holds a pointer to this object, which must therefore outlive it.
LinuxRegistry::ServiceReader LinuxPowerSupplies::smartBatteryReader()
{
    return [this] { return smartBatteryServices(); };
}
