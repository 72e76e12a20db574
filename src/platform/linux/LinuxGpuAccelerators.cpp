/*
 * Turns the DRM cards in sysfs into one property dictionary each, afresh on every services() call.
 * That call lists the class directory, matches the entries with the cards kept from the call
 * before, drops those no longer listed and passes the rest to read() with one common time. Cards
 * are kept between calls because the i915 and xe utilisation is the difference between two
 * residency readings, so the first reading of such a card gives no figure. A card's identity is
 * kept as well, once it could be read.
 */
#include "platform/linux/LinuxGpuAccelerators.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/linux/UeventText.h"

namespace {

// Small attributes; anything larger is not the file we expect.
constexpr std::size_t maxAttributeSize = 4096;
constexpr std::size_t maxUeventSize = 16 * 1024;
// The same shortest interval the rates use: below it a residency delta is mostly noise.
constexpr double minimumInterval = 0.05;

std::optional<unsigned> cardNumber(std::string_view name)
{
    if (!name.starts_with("card"))
        return std::nullopt;
    return UeventText::number<unsigned>(name.substr(4)); // "card0-eDP-1" is a connector: no number
}

// An unknown vendor gives an empty string, on which readIdentity() falls back to the driver's
// name.
QString vendorGpuName(uint16_t vendor)
{
    switch (vendor) {
    case 0x1002:
        return QStringLiteral("AMD GPU");
    case 0x8086:
        return QStringLiteral("Intel GPU");
    case 0x10de:
        return QStringLiteral("NVIDIA GPU");
    default:
        return {};
    }
}

// Nothing comes back both for a file that cannot be read and for text that is no number, so
// callers leave the key out in either case.
template<typename T> std::optional<T> readNumber(LinuxKernelFile& file)
{
    const auto text = file.read();
    if (!text)
        return std::nullopt;
    return UeventText::number<T>(UeventText::trimmed(*text));
}

} // namespace

// The paths are built from the member base, as cardBase has been moved from by then. This relies
// on base being declared before the file members, since members are initialised in the order of
// their declaration.
LinuxGpuAccelerators::Card::Card(std::string cardBase, unsigned cardNumber)
    : base(std::move(cardBase))
    , number(cardNumber)
    , runtimeStatus(base + "/device/power/runtime_status", maxAttributeSize)
    , busyPercent(base + "/device/gpu_busy_percent", maxAttributeSize)
    , vramUsed(base + "/device/mem_info_vram_used", maxAttributeSize)
    , gttUsed(base + "/device/mem_info_gtt_used", maxAttributeSize)
{
    // readResidency() tries these in the order given here, so the per-GT file wins over the older
    // one where both can be read.
    residencyCandidates.emplace_back(base + "/gt/gt0/rc6_residency_ms", maxAttributeSize); // i915, per GT
    residencyCandidates.emplace_back(
        base + "/power/rc6_residency_ms", maxAttributeSize); // i915, older kernels
    residencyCandidates.emplace_back(
        base + "/device/tile0/gt0/gtidle/idle_residency_ms", maxAttributeSize); // xe
}

LinuxGpuAccelerators::LinuxGpuAccelerators(LinuxRoots roots, const Clock& clock)
    : m_roots(std::move(roots))
    , m_clock(clock)
    , m_classPath(m_roots.sys + "/class/drm")
{
}

LinuxGpuAccelerators::~LinuxGpuAccelerators()
{
    if (m_classDir)
        ::closedir(m_classDir);
}

// The driver in the result is a view, not a copy: use it only while the text parsed is still
// there.
LinuxGpuAccelerators::DeviceIdentity LinuxGpuAccelerators::parseDeviceUevent(std::string_view text)
{
    DeviceIdentity identity;
    UeventText::forEach(text, [&identity](std::string_view key, std::string_view value) {
        if (key == "DRIVER") {
            identity.driver = value;
        } else if (key == "PCI_ID") {
            // "VVVV:DDDD" in hexadecimal
            const auto colon = value.find(':');
            // Only the part before the colon counts: "8086:46A6" gives 0x8086. A value without a
            // colon gives no vendor.
            identity.pciVendor = colon == std::string_view::npos
                ? std::nullopt
                : UeventText::number<uint16_t>(value.substr(0, colon), 16);
        }
    });
    return identity;
}

// residencySource remembers which candidate could be read last, so later calls go straight to it.
// If that one fails, all candidates are tried again from the first.
std::optional<int64_t> LinuxGpuAccelerators::readResidency(Card& card)
{
    // The first of the files that exists is the kernel's; what it holds is the answer, even
    // when that is no number.
    std::optional<std::string_view> text;
    if (card.residencySource >= 0)
        text = card.residencyCandidates[static_cast<std::size_t>(card.residencySource)].read();
    for (std::size_t i = 0; !text && i < card.residencyCandidates.size(); ++i) {
        if ((text = card.residencyCandidates[i].read()))
            card.residencySource = static_cast<int>(i);
    }
    if (!text) {
        // Forgetting the source makes the next call search anew; the empty result also clears the
        // baseline in read().
        card.residencySource = -1;
        return std::nullopt;
    }
    return UeventText::number<int64_t>(UeventText::trimmed(*text));
}

// Without a readable uevent there is no identity, and read() tries again on the next call. The
// model is the first of these that is not empty: amdgpu's product name, the vendor's general name,
// the driver's name.
std::optional<LinuxGpuAccelerators::Identity> LinuxGpuAccelerators::readIdentity(const std::string& base)
{
    // The device's uevent and its name are kept by the kernel and read without waking it.
    LinuxKernelFile uevent(base + "/device/uevent", maxUeventSize);
    const auto text = uevent.read();
    if (!text)
        return std::nullopt;
    const DeviceIdentity device = parseDeviceUevent(*text);

    Identity identity;
    if (device.driver == "amdgpu")
        identity.driver = Driver::amdgpu;
    else if (device.driver == "i915")
        identity.driver = Driver::i915;
    else if (device.driver == "xe")
        identity.driver = Driver::xe;

    if (identity.driver == Driver::amdgpu) {
        LinuxKernelFile productName(base + "/device/product_name", maxAttributeSize);
        if (const auto name = productName.read())
            identity.model = QString::fromUtf8(UeventText::trimmed(*name));
    }
    // An amdgpu card without a product name and with vendor 0x1002 becomes "AMD GPU" here.
    if (identity.model.isEmpty() && device.pciVendor)
        identity.model = vendorGpuName(*device.pciVendor);
    if (identity.model.isEmpty())
        identity.model = QString::fromUtf8(device.driver);
    return identity;
}

// An empty result still takes the card's place in the list that services() returns; the other
// cards are not affected.
std::optional<PropertyDictionary> LinuxGpuAccelerators::read(Card& card, double now)
{
    if (!card.identity && !(card.identity = readIdentity(card.base)))
        return std::nullopt; // the card went away since the listing
    const Driver driver = card.identity->driver;

    PropertyDictionary properties;
    if (!card.identity->model.isEmpty())
        properties.set(QStringLiteral("model"), card.identity->model);

    // Without runtime power management the device is always awake. Any state but a
    // plain awake one (suspended, suspending, resuming, unreadable text) counts as asleep.
    bool awake = true;
    // A status file that cannot be read leaves awake true; only text that was read can say
    // otherwise.
    if (const auto status = card.runtimeStatus.read()) {
        const auto state = UeventText::trimmed(*status);
        awake = state == "active" || state == "unsupported";
    }

    PropertyDictionary statistics;
    const QString utilizationKey = QStringLiteral("Device Utilization %");
    // This branch comes before the driver ones so that no utilisation, memory or residency file is
    // read from a sleeping device. Dropping the baseline means that the first reading after waking
    // only sets a new one, and a figure follows with the next.
    if (!awake) {
        card.lastResidencyMs.reset(); // the counter's state over a sleep is not ours to interpret
        if (driver != Driver::other)
            statistics.set(utilizationKey, PropertyNumber::fromInt(0));
    } else if (driver == Driver::amdgpu) {
        if (const auto busy = readNumber<int64_t>(card.busyPercent))
            statistics.set(utilizationKey, PropertyNumber::fromInt(*busy));
        const auto vram = readNumber<uint64_t>(card.vramUsed);
        const auto gtt = readNumber<uint64_t>(card.gttUsed);
        // One missing figure counts as 0, but with both missing the key is left out. A sum that
        // would wrap around 64 bits is left out too.
        if (vram || gtt) {
            const uint64_t v = vram.value_or(0);
            const uint64_t g = gtt.value_or(0);
            if (v <= std::numeric_limits<uint64_t>::max() - g)
                statistics.set(QStringLiteral("In use system memory"), PropertyNumber::fromUInt(v + g));
        }
    } else if (driver == Driver::i915 || driver == Driver::xe) {
        const auto residency = readResidency(card);
        const double interval = now - card.lastResidencyTime;
        // A figure needs an earlier reading, a counter that has not gone backwards (as after a
        // reset) and an interval long enough to divide by.
        if (residency && card.lastResidencyMs && *residency >= *card.lastResidencyMs
            && interval > minimumInterval) {
            // The counter is in milliseconds, the interval in seconds. From 10000 to 10750 ms
            // within 1 s the idle share is 0.75, so the utilisation is 25 %. The time is taken
            // before the cards are read, so the counter can gain more than the interval: 1010 ms
            // in 1 s would give -1 % and is clamped to 0.
            const double idleShare
                = static_cast<double>(*residency - *card.lastResidencyMs) / (interval * 1000.0);
            statistics.set(utilizationKey,
                PropertyNumber::fromDouble(std::clamp(100.0 - idleShare * 100.0, 0.0, 100.0)));
        }
        // The baseline moves on every reading, also one that gave no figure.
        card.lastResidencyMs = residency;
        card.lastResidencyTime = now;
    }
    if (!statistics.isEmpty())
        properties.set(QStringLiteral("PerformanceStatistics"), std::move(statistics));
    return properties;
}

// The directory stays open between calls and is rewound, which also makes readdir() see cards that
// came or went. A failed opendir() leaves m_classDir null, so the next call tries again.
std::optional<std::vector<std::optional<PropertyDictionary>>> LinuxGpuAccelerators::services()
{
    if (!m_classDir) {
        m_classDir = ::opendir(m_classPath.c_str());
        if (!m_classDir) {
            // No DRM class: the kernel has no graphics device at all.
            if (errno == ENOENT || errno == ENOTDIR)
                return std::vector<std::optional<PropertyDictionary>> {};
            return std::nullopt;
        }
    } else {
        ::rewinddir(m_classDir);
    }

    for (Card& card : m_cards)
        card.seen = false;
    while (const dirent* entry = ::readdir(m_classDir)) {
        const std::string_view name(entry->d_name);
        const auto number = cardNumber(name);
        if (!number)
            continue;
        // readdir() gives no fixed order, while m_cards must stay sorted for this search. With
        // cards 0 and 2 held, card 1 gets the position of 2 and is inserted before it.
        const auto it = std::ranges::lower_bound(m_cards, *number, {}, &Card::number);
        if (it != m_cards.end() && it->number == *number) {
            it->seen = true;
        } else {
            std::string base = m_classPath;
            base.append("/").append(name);
            // A new Card starts with seen set, so the erase below spares it.
            m_cards.emplace(it, std::move(base), *number);
        }
    }
    // Identity and baseline go with the card; one that later turns up under the same number starts
    // afresh.
    std::erase_if(m_cards, [](const Card& card) { return !card.seen; });

    const double now = m_clock.absoluteSeconds();
    std::vector<std::optional<PropertyDictionary>> result;
    result.reserve(m_cards.size());
    for (Card& card : m_cards)
        result.push_back(read(card, now));
    return result;
}

LinuxRegistry::ServiceReader LinuxGpuAccelerators::serviceReader()
{
    return [this] { return services(); };
}
