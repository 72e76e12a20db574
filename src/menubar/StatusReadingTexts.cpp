#include "menubar/StatusReadingTexts.h"

#include "models/MetricFormatter.h"
#include "models/NumberText.h"

#include <algorithm>
#include <cmath>

namespace StatusReadingTexts {

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Temperatures outside 5...130 °C are no readings anywhere in the program.
std::optional<double> usableCelsius(const std::optional<double>& celsius)
{
    if (celsius && std::isfinite(*celsius) && *celsius >= 5 && *celsius <= 130)
        return celsius;
    return std::nullopt;
}

double inUnit(double celsius, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

// "%.0f" of a fan speed, negative speeds as 0; "--" for a speed that is not a number. The
// speed is held to five digits so that a broken reading cannot run across the image.
QString fanSpeedText(double rpm)
{
    if (!std::isfinite(rpm))
        return QStringLiteral("--");
    return NumberText::fixed(std::clamp(rpm, 0.0, 99'999.0), 0);
}

// "%.0f%%" of a percentage held to 0...100, or `placeholder` for one that is not a number.
QString wholePercentText(double percent)
{
    if (!std::isfinite(percent))
        return QStringLiteral("--%");
    return NumberText::fixed(std::clamp(percent, 0.0, 100.0), 0) + u'%';
}

// A rate as the compact rate text shows it. Not-a-number and infinite rates read as 0, like the
// formatter's own rule for not-a-number, and no rate goes beyond "99.9G", the widest text of a
// real link, so that a broken reading stays beside its arrow.
QString rateText(double bytesPerSecond, bool useBits)
{
    const double limit = useBits ? 99.9e9 / 8 : 99.9 * 1024 * 1024 * 1024;
    return MetricFormatter::speed(std::clamp(finiteOr(bytesPerSecond, 0), 0.0, limit), useBits, true);
}

double clampedOpacity(double opacity)
{
    return std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
}

bool isRing(MenuBarModuleKind kind)
{
    return kind == MenuBarModuleKind::cpu || kind == MenuBarModuleKind::memory
        || kind == MenuBarModuleKind::gpu;
}

} // namespace StatusReadingTexts
