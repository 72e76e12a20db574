/*
 * Presents the temperature and fan sensors that Linux lists under hwmon as a table of
 * four-character SMC keys, read through the SMC's struct call. open scans the chips once, gives
 * each sensor a key and fills the table; callStructMethod then looks up keys, describes them and
 * reads their values. Sensor values come from sysfs on each read, while the two counting keys are
 * constants fixed in open. Table order matters: clients can list the keys by index, and the count
 * stored under "#KEY" must match the table.
 */
#include "platform/linux/EmulatedSmc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <tuple>

#include "platform/SMCKeyData.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t fltType = SMCKeyData::packCode("flt ");
constexpr uint32_t ui8Type = SMCKeyData::packCode("ui8 ");
constexpr uint32_t ui32Type = SMCKeyData::packCode("ui32");
// Fan numbers run from 0 to 9, as each must fit in one character of the key.
constexpr std::size_t maximumFans = 10;

// Keys the sensor reader names or drops by the exact key. A generated key must be none of
// them, so that only its class prefix decides how it is shown.
constexpr std::array<std::string_view, 21> reservedKeys {"TA0P", "TA1P", "Ts0P", "Ts1P", "Ts2P", "Ts0S",
    "Ts1S", "Ts2S", "Tm0P", "TW0P", "TW0p", "TCMb", "TNSz", "TNLc", "TNVn", "TVMD", "TPDF", "TRDF", "TTDF",
    "TfCE", "TfCF"};

// The two characters after a class prefix, in the order they are handed out: 00 to 99
// first, then every other pair of digits and letters.
const std::vector<std::string>& keySuffixes()
{
    // Built once on first use. The list holds 62 × 62 = 3844 suffixes, which is the limit of
    // sensors per class before the reserved keys are taken out.
    static const std::vector<std::string> suffixes = [] {
        constexpr std::string_view alphabet
            = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::vector<std::string> list;
        for (char tens : alphabet.substr(0, 10)) {
            for (char ones : alphabet.substr(0, 10))
                list.push_back({tens, ones});
        }
        for (char first : alphabet) {
            for (char second : alphabet) {
                // Pairs of two digits are already at the front of the list; adding them again
                // would hand out duplicate keys.
                if (std::isdigit(static_cast<unsigned char>(first))
                    && std::isdigit(static_cast<unsigned char>(second)))
                    continue;
                list.push_back({first, second});
            }
        }
        return list;
    }();
    return suffixes;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
        [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(
        words.begin(), words.end(), [text](std::string_view word) { return text.starts_with(word); });
}

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::find(words.begin(), words.end(), text) != words.end();
}

// Accepts only text that is a number from end to end. Empty text, trailing characters as in "12a"
// and values too large for int give nothing; a minus sign is accepted, so callers that need a
// non-negative number check for themselves.
std::optional<int> parseNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The N of an attribute called <kind>N_input.
std::optional<int> inputIndex(std::string_view attribute, std::string_view kind)
{
    constexpr std::string_view suffix = "_input";
    if (!attribute.starts_with(kind) || !attribute.ends_with(suffix))
        return std::nullopt;
    // For "temp12_input" and "temp" this leaves "12". Requiring digits only also rejects a minus
    // sign, which parseNumber would let through.
    const std::string_view digits
        = attribute.substr(kind.size(), attribute.size() - kind.size() - suffix.size());
    if (digits.empty()
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return parseNumber(digits);
}

// A kernel CPU list such as "0-3,8,10-11".
std::vector<int> parseCpuList(std::string_view text)
{
    std::vector<int> cpus;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view {} : text.substr(comma + 1);
        const std::size_t dash = part.find('-');
        const auto first = parseNumber(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseNumber(part.substr(dash + 1));
        // A malformed or reversed range is skipped without losing the rest of the list. The limit
        // on the span keeps a nonsensical range from filling memory.
        if (!first || !last || *first < 0 || *last < *first || *last - *first > 65536)
            continue;
        for (int cpu = *first; cpu <= *last; ++cpu)
            cpus.push_back(cpu);
    }
    return cpus;
}

// The core numbers of the efficiency cores of a hybrid processor: the core ids of the CPUs
// the kernel lists under cpu_atom. Hybrid parts have one package, so the core id alone
// names a core.
std::set<int> efficiencyCoreIds(const LinuxRoots& roots)
{
    // An empty result is normal on processors without such cores; classPrefix then treats every
    // numbered core alike. CPUs that share a core collapse into one element of the set.
    std::set<int> cores;
    const auto devices = SysfsDirectory::open(roots.sys + "/devices");
    if (!devices)
        return cores;
    const auto cpus = devices->readText("cpu_atom/cpus");
    if (!cpus)
        return cores;
    for (int cpu : parseCpuList(*cpus)) {
        const std::string attribute = "system/cpu/cpu" + std::to_string(cpu) + "/topology/core_id";
        if (const auto core = devices->readInteger(attribute.c_str()))
            cores.insert(static_cast<int>(*core));
    }
    return cores;
}

// One hwmon chip, with the three values that listChips sorts by.
struct Chip {
    std::string devicePath;
    std::string name;
    std::string path;
};

std::vector<Chip> listChips(const LinuxRoots& roots)
{
    std::vector<Chip> chips;
    std::error_code error;
    // With an error code instead of exceptions, a missing hwmon directory simply gives an empty
    // list.
    for (const fs::directory_entry& entry : fs::directory_iterator(roots.sys + "/class/hwmon", error)) {
        const fs::path path = entry.path();
        if (!fs::is_directory(path, error))
            continue;
        const fs::path canonical = fs::canonical(path, error);
        const fs::path hwmon = error ? path : canonical;
        // A chip without a parent device is placed by its own path.
        fs::path device = fs::canonical(path / "device", error);
        if (error)
            device = hwmon;
        std::string name;
        if (const auto directory = SysfsDirectory::open(path.string()))
            name = directory->readText("name").value_or(std::string {});
        chips.push_back({device.string(), std::move(name), hwmon.string()});
    }
    // Directory order is unspecified, and keys are handed out in the order of this list. Sorting
    // by device first keeps the keys from depending on the order in which the directory happens to
    // be read.
    std::sort(chips.begin(), chips.end(), [](const Chip& a, const Chip& b) {
        return std::tie(a.devicePath, a.name, a.path) < std::tie(b.devicePath, b.name, b.path);
    });
    return chips;
}

std::vector<int> inputIndices(const std::string& path, std::string_view kind)
{
    std::vector<int> indices;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        if (const auto index = inputIndex(entry.path().filename().native(), kind))
            indices.push_back(*index);
    }
    // Sorted as numbers, so temp2 comes before temp10.
    std::sort(indices.begin(), indices.end());
    return indices;
}

} // namespace

// Chooses the first two characters of a temperature key. The first matching rule wins, so order
// matters: chips whose name settles the matter come first, then words in the label, then fallbacks
// by chip name. An "nct6775" chip labelled "CPUTIN" therefore gives "TC", while its "AUXTIN0"
// matches no label rule and gives "TA". The returned views point to string literals and stay
// valid.
std::string_view EmulatedSmc::classPrefix(
    std::string_view chip, std::string_view label, const std::set<int>& efficiencyCores)
{
    const std::string name = lowered(chip);
    const std::string text = lowered(label);

    if (name == "coretemp") {
        if (text.starts_with("core ")) {
            // "Core 16" gives 16, which is looked up among the efficiency cores: "Te" if found,
            // else "Tp". Labels without the "core " prefix, such as "Package id 0", get "TC".
            const auto core = parseNumber(std::string_view(text).substr(5));
            return core && efficiencyCores.contains(*core) ? "Te" : "Tp";
        }
        return "TC";
    }
    if (isOneOf(name, {"k10temp", "zenpower"}))
        return text.starts_with("tccd") ? "Tp" : "TC";
    if (containsAny(name, {"cpu", "soc", "x86_pkg_temp"}) || name == "k8temp")
        return "TC";
    // Short names such as "xe" are compared whole, since as substrings they would match unrelated
    // chips.
    if (isOneOf(name, {"amdgpu", "radeon", "nouveau", "i915", "xe"}) || containsAny(name, {"gpu"}))
        return "Tg";
    if (isOneOf(name, {"nvme", "drivetemp"}) || containsAny(name, {"nvme"}))
        return "TH";
    if (name.starts_with("bat") || containsAny(name, {"battery"}))
        return "TB";
    if (startsWithAny(name, {"iwlwifi", "ath", "mt7", "brcm", "rtw", "wlan", "wifi"}))
        return "TW";
    if (isOneOf(name, {"jc42", "spd5118", "ee1004"}))
        return "Tm";

    // Board and embedded-controller chips say what they measure in the label.
    if (containsAny(text, {"cpu", "peci"}))
        return "TC";
    if (containsAny(text, {"gpu"}))
        return "Tg";
    if (containsAny(text, {"dimm", "memory", "ddr"}))
        return "Tm";
    if (containsAny(text, {"pch", "chipset"}))
        return "Ts";
    if (containsAny(text, {"battery"}))
        return "TB";
    if (containsAny(text, {"ssd", "nvme", "hdd", "disk"}))
        return "TH";
    if (containsAny(text, {"ambient", "skin", "board", "sys"}))
        return "TA";

    if (name.starts_with("pch_"))
        return "Ts";
    if (name == "acpitz"
        || startsWithAny(name,
            {"thinkpad", "dell_smm", "asus", "hp", "nct", "it8", "w83", "f71", "f81", "sch5", "applesmc",
                "ideapad", "legion", "surface"}))
        return "TA";
    return "Ts";
}

EmulatedSmc::Entry EmulatedSmc::sensorEntry(std::string_view key, SysfsAttribute attribute, double divisor)
{
    Entry entry;
    entry.code = SMCKeyData::packCode(key);
    // Every sensor is offered as a four-byte float, whatever integer its attribute holds;
    // readValue does the conversion.
    entry.dataType = fltType;
    entry.dataSize = 4;
    entry.attribute = std::move(attribute);
    entry.divisor = divisor;
    return entry;
}

std::unique_ptr<EmulatedSmc> EmulatedSmc::open(const LinuxRoots& roots)
{
    const std::vector<Chip> chips = listChips(roots);
    // No chips at all gives null. Chips without usable sensors still give an object, holding just
    // the two counting keys.
    if (chips.empty())
        return nullptr;
    const std::set<int> efficiencyCores = efficiencyCoreIds(roots);

    std::unique_ptr<EmulatedSmc> smc(new EmulatedSmc());
    std::vector<Entry> temperatures;
    std::vector<Entry> fans;
    // Next free suffix for each class prefix. It is shared by all chips, so two chips with sensors
    // of the same class cannot get the same key.
    std::map<std::string, std::size_t, std::less<>> nextSuffix;
    std::size_t fanCount = 0;
    const auto& suffixes = keySuffixes();

    for (const Chip& chip : chips) {
        auto opened = SysfsDirectory::open(chip.path);
        if (!opened)
            continue;
        // The attributes made from this chip share the opened directory, which must outlive this
        // loop for later reads.
        const auto directory = std::make_shared<const SysfsDirectory>(std::move(*opened));

        for (int index : inputIndices(chip.path, "temp")) {
            const std::string stem = "temp" + std::to_string(index);
            const std::string label = directory->readText((stem + "_label").c_str()).value_or(std::string {});
            const std::string_view prefix = classPrefix(chip.name, label, efficiencyCores);
            std::size_t& next = nextSuffix[std::string(prefix)];
            std::string key;
            while (next < suffixes.size()) {
                // The position advances even when the candidate is reserved. After 99 and 0A to
                // 0O, the class "Tm" skips the reserved "Tm0P" and continues with "Tm0Q".
                std::string candidate = std::string(prefix) + suffixes[next++];
                if (std::find(reservedKeys.begin(), reservedKeys.end(), candidate) == reservedKeys.end()) {
                    key = std::move(candidate);
                    break;
                }
            }
            if (key.empty())
                continue; // a class with thousands of sensors; the rest stay out
            // hwmon gives temperatures in thousandths of a degree: 45500 divided by 1000 reads as
            // 45.5.
            temperatures.push_back(sensorEntry(key, SysfsAttribute(directory, stem + "_input"), 1000));
        }

        for (int index : inputIndices(chip.path, "fan")) {
            // A four-character key has room for one digit of fan number.
            if (fanCount == maximumFans)
                break;
            const std::string stem = "fan" + std::to_string(index);
            // Fans are numbered across chips: if the first chip has two, fan1 of the next becomes
            // F2, with its speed under "F2Ac".
            const std::string fan = "F" + std::to_string(fanCount++);
            const auto speedKey = [&](const char* suffix, std::string attribute) {
                return sensorEntry(fan + suffix, SysfsAttribute(directory, std::move(attribute)), 1);
            };
            fans.push_back(speedKey("Ac", stem + "_input"));
            // A limit the chip does not offer has no key, so the reader falls back to its own.
            for (const auto& [suffix, limit] : {std::pair {"Mn", "_min"}, std::pair {"Mx", "_max"}}) {
                if (directory->contains((stem + limit).c_str()))
                    fans.push_back(speedKey(suffix, stem + limit));
            }
        }
    }

    const auto counter = [](std::string_view key, uint32_t type, uint32_t size, std::size_t value) {
        Entry entry;
        entry.code = SMCKeyData::packCode(key);
        entry.dataType = type;
        entry.dataSize = size;
        entry.constant = static_cast<uint32_t>(value);
        return entry;
    };
    // The 2 stands for "#KEY" and "FNum" themselves. With six fan entries and five temperatures
    // the value is 13, the size the table reaches below. Any further entry added here must be
    // counted too.
    smc->add(counter("#KEY", ui32Type, 4, 2 + fans.size() + temperatures.size()));
    smc->add(counter("FNum", ui8Type, 1, fanCount));
    for (Entry& entry : fans)
        smc->add(std::move(entry));
    for (Entry& entry : temperatures)
        smc->add(std::move(entry));
    return smc;
}

void EmulatedSmc::add(Entry entry)
{
    // The index is taken before the entry is appended, so it is the position the entry is about to
    // get. For a repeated code the map would keep pointing to the first entry.
    m_indexByCode.emplace(entry.code, m_entries.size());
    m_entries.push_back(std::move(entry));
}

// Lists the keys in table order, the same order in which keyFromIndexCommand counts.
std::vector<std::string> EmulatedSmc::keys() const
{
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        const auto chars = SMCKeyData::unpackCode(entry.code);
        result.emplace_back(chars.data(), chars.size());
    }
    return result;
}

// Writes a value in the byte order of its type: integer constants with the high byte first, floats
// with the low byte first. The buffer needs room for four bytes unless the entry is a ui8.
bool EmulatedSmc::readValue(Entry& entry, std::span<std::byte> bytes)
{
    if (!entry.attribute) {
        if (entry.dataType == ui8Type) {
            bytes[0] = std::byte {static_cast<uint8_t>(entry.constant)};
        } else {
            // A count of 13 is written as 00 00 00 0D.
            for (std::size_t i = 0; i < 4; ++i)
                bytes[i] = std::byte {static_cast<uint8_t>(entry.constant >> (8 * (3 - i)))};
        }
        return true;
    }
    const auto raw = entry.attribute->readInteger();
    if (!raw)
        return false;
    // 45.5 has the bits 0x42360000 and is written as 00 00 36 42.
    const auto value = static_cast<float>(static_cast<double>(*raw) / entry.divisor);
    const auto bits = std::bit_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = std::byte {static_cast<uint8_t>(bits >> (8 * i))};
    return true;
}

// Two levels of failure exist. A wrong selector or buffer size is refused through the return value
// and leaves the output untouched. Anything wrong with the request itself, such as an unknown key,
// is put in the result field of the answer while the call returns 0, so callers must check both.
int32_t EmulatedSmc::callStructMethod(
    uint32_t selector, std::span<const std::byte> input, std::span<std::byte> output)
{
    if (selector != structMethodSelector || input.size() != SMCKeyData::size
        || output.size() != SMCKeyData::size)
        return invalidCallReturn;
    const SMCKeyData request = SMCKeyData::fromRaw(input);
    SMCKeyData answer;

    const auto find = [this](uint32_t code) -> Entry* {
        const auto it = m_indexByCode.find(code);
        return it == m_indexByCode.end() ? nullptr : &m_entries[it->second];
    };

    switch (request.data8()) {
    case SMCKeyData::keyInfoCommand:
        if (const Entry* entry = find(request.key())) {
            answer.setKey(entry->code);
            answer.setKeyInfo({entry->dataSize, entry->dataType, 0, 0, 0, 0});
        } else {
            answer.setResult(keyNotFoundResult);
        }
        break;
    case SMCKeyData::readKeyCommand:
        if (Entry* entry = find(request.key())) {
            answer.setKey(entry->code);
            answer.setDataSize(entry->dataSize);
            if (!readValue(*entry, answer.bytes())) {
                // Starting over with an empty answer removes the key and size set above, so a
                // failed read carries nothing but its result code.
                answer = SMCKeyData {};
                answer.setResult(readFailedResult);
            }
        } else {
            answer.setResult(keyNotFoundResult);
        }
        break;
    case SMCKeyData::keyFromIndexCommand:
        // Indices start at 0, and the first one past the end gets the same result as an unknown
        // key.
        if (request.data32() < m_entries.size())
            answer.setKey(m_entries[request.data32()].code);
        else
            answer.setResult(keyNotFoundResult);
        break;
    default:
        answer.setResult(unknownCommandResult);
        break;
    }

    const auto raw = answer.raw();
    std::copy(raw.begin(), raw.end(), output.begin());
    return 0;
}
