/*
 * Turns raw measurements into short display texts. Each method first brings its input into range
 * or into the wanted unit, then picks a step and leaves the digits to NumberText, so the user's
 * locale never changes them. The two size methods share one scaling helper and differ in their
 * base, while rates have their own steps because their compact form must stay narrow.
 */
#include "models/MetricFormatter.h"

#include "models/NumberText.h"

#include <algorithm>
#include <array>

namespace {

double converted(double celsius, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

// A size in steps of `base`: tera with two decimals, giga with one, mega and kilo with none,
// and below the first step the plain count of bytes.
QString scaled(uint64_t bytes, uint64_t base, bool compact)
{
    struct Unit {
        int power;
        int decimals;
        const char16_t* full;
        const char16_t* compact;
    };
    static constexpr std::array units {
        Unit {4, 2, u" TB", u"T"},
        Unit {3, 1, u" GB", u"G"},
        Unit {2, 0, u" MB", u"M"},
        Unit {1, 0, u" KB", u"K"},
    };
    // Largest step first, so the first match wins. The choice uses the unrounded count: with base
    // 1024, 1048575 bytes is still below a mega and reads "1024 KB".
    for (const Unit& unit : units) {
        uint64_t step = 1;
        for (int i = 0; i < unit.power; ++i)
            step *= base;
        if (bytes >= step) {
            return NumberText::fixed(static_cast<double>(bytes) / static_cast<double>(step), unit.decimals)
                + QString::fromUtf16(compact ? unit.compact : unit.full);
        }
    }
    // The count is below `base` here, so the signed cast cannot overflow.
    return NumberText::integer(static_cast<int64_t>(bytes)) + QStringLiteral(" B");
}

} // namespace

QString MetricFormatter::bytes(uint64_t bytes)
{
    return scaled(bytes, 1024, false);
}

QString MetricFormatter::diskBytes(uint64_t bytes, bool compact)
{
    return scaled(bytes, 1000, compact);
}

QString MetricFormatter::speed(double bytesPerSecond, bool useBits, bool compact)
{
    double v = useBits ? bytesPerSecond * 8.0 : bytesPerSecond;
    // Written as a negated test because every comparison with not-a-number is false; `v < 0` would
    // let it through.
    if (!(v >= 0))
        v = 0;
    const double k = useBits ? 1000.0 : 1024.0;
    const double m = useBits ? 1'000'000.0 : 1'048'576.0;
    const double g = useBits ? 1'000'000'000.0 : 1'073'741'824.0;
    const QString unit = compact ? QString() : (useBits ? QStringLiteral("bps") : QStringLiteral("B/s"));

    // The compact form moves a value that would round up to 1000 of one step into the next.
    if (v >= g || (compact && v >= 999.5 * m))
        return NumberText::fixed(v / g, 1) + u'G' + unit;
    // In compact form 999.5 K in bytes is 1023488, which is 0.976 M and shows as "1.0M" instead of
    // "1000K".
    if (v >= m || (compact && v >= 999.5 * k)) {
        const double q = v / m;
        // From 9.95 on, one decimal could round up to "10.0", so the decimal is dropped there:
        // 9.94 gives "9.9M" and 9.97 gives "10M".
        return NumberText::fixed(q, q < 9.95 ? 1 : 0) + u'M' + unit;
    }
    // A compact 999.5 bytes is only 0.976 K; the floor of 1.0 states the least this step may show.
    if (v >= k || (compact && v >= 999.5))
        return NumberText::fixed(std::max(v / k, 1.0), 0) + u'K' + unit;
    if (compact)
        return NumberText::fixed(v, 0) + (useBits ? u'b' : u'B');
    return NumberText::fixed(v, 0) + unit;
}

QString MetricFormatter::temperature(double celsius, TemperatureUnit unit)
{
    return NumberText::fixed(converted(celsius, unit), 0)
        + (unit == TemperatureUnit::fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"));
}

QString MetricFormatter::temperatureShort(double celsius, TemperatureUnit unit)
{
    return NumberText::fixed(converted(celsius, unit), 0) + QStringLiteral("°");
}

QString MetricFormatter::fanRPM(double rpm)
{
    return NumberText::fixed(rpm < 0 ? 0.0 : rpm, 0) + QStringLiteral(" RPM");
}

QString MetricFormatter::uptime(double seconds)
{
    // 2^63 is the first double that no longer fits a signed 64-bit count; not-a-number fails the test.
    constexpr double limit = 9223372036854775808.0;
    // The range is tested before the cast, since converting a double that does not fit the integer
    // type is undefined.
    const int64_t t = (seconds > 0 && seconds < limit) ? static_cast<int64_t>(seconds) : 0;
    if (t >= 86'400) {
        return NumberText::integer(t / 86'400) + QStringLiteral("天 ")
            + NumberText::integer(t % 86'400 / 3600) + QStringLiteral("小时");
    }
    if (t >= 3600) {
        return NumberText::integer(t / 3600) + QStringLiteral("小时 ") + NumberText::integer(t % 3600 / 60)
            + QStringLiteral("分");
    }
    return NumberText::integer(t / 60) + QStringLiteral("分钟");
}
