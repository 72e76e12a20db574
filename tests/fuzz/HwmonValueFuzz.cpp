// Feeds arbitrary text to the parser of sensor attribute values, and the same bytes to the
// decoder of the sensor controller's value types.
#include "collectors/ThermalCollector.h"
#include "platform/linux/SysfsDirectory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto value = SysfsDirectory::parseInteger(text)) {
        // Only white space, one leading sign and digits make a value, and the value reads back.
        std::string_view core = text;
        while (!core.empty() && isSpace(core.front()))
            core.remove_prefix(1);
        while (!core.empty() && isSpace(core.back()))
            core.remove_suffix(1);
        if (!core.empty() && (core.front() == '-' || core.front() == '+'))
            core.remove_prefix(1);
        if (core.empty())
            std::abort();
        for (char c : core) {
            if (c < '0' || c > '9')
                std::abort();
        }
        if (SysfsDirectory::parseInteger(std::to_string(*value)) != value)
            std::abort();
    }

    if (size >= 4) {
        static const char* const types[] = {"flt ", "sp78", "fpe2", "ui8 ", "ui16", "ui32"};
        const std::span<const uint8_t> bytes(data + 1, size - 1);
        const auto decoded
            = ThermalCollector::decodeSMCNumericValue(bytes, QString::fromLatin1(types[data[0] % 6]));
        if (decoded && !std::isfinite(*decoded))
            std::abort();
    }
    return 0;
}
