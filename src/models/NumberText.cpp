#include "models/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// The longest fixed-point double: a sign, 309 integer digits, a point and 17 decimals.
constexpr int maxDecimals = 17;
using Buffer = std::array<char, 1 + 309 + 1 + maxDecimals + 1>;

QString latin1(const Buffer& buffer, const std::to_chars_result& result)
{
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

QString NumberText::fixed(double value, int decimals)
{
    // std::to_chars never consults the locale and rounds the exact value as printf does.
    Buffer buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
        std::chars_format::fixed, std::clamp(decimals, 0, maxDecimals));
    return latin1(buffer, result);
}

QString NumberText::integer(int64_t value)
{
    Buffer buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return latin1(buffer, result);
}
