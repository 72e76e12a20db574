#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// The KEY=value lines of a sysfs uevent file.
class UeventText {
public:
    UeventText() = delete;

    // Calls `visit(key, value)` for each line with an '=' in it, in order; the value is
    // trimmed of surrounding blanks. Lines without '=' or with an empty key are skipped.
    template<typename Visit> static void forEach(std::string_view text, Visit&& visit)
    {
        while (!text.empty()) {
            const auto end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            const auto equals = line.find('=');
            if (equals == std::string_view::npos || equals == 0)
                continue;
            visit(line.substr(0, equals), trimmed(line.substr(equals + 1)));
        }
    }

    // A whole decimal number of the type's range; anything else (empty, signs or letters
    // around it, too large) is absent.
    template<typename T> static std::optional<T> number(std::string_view text, int base = 10)
    {
        T value {};
        if (text.empty())
            return std::nullopt;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    static std::string_view trimmed(std::string_view text)
    {
        constexpr std::string_view blanks = " \t\r\v\f\n";
        const auto first = text.find_first_not_of(blanks);
        if (first == std::string_view::npos)
            return {};
        const auto last = text.find_last_not_of(blanks);
        return text.substr(first, last - first + 1);
    }
};
