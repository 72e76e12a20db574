#pragma once

#include <QString>

#include <optional>

#include "models/MenuBarModuleKind.h"
#include "models/TemperatureUnit.h"

// Readings as the status images show them: held to what fits, with placeholders for readings
// that are not numbers.
namespace StatusReadingTexts {

double finiteOr(double value, double fallback);
// Temperatures outside 5...130 °C are no readings anywhere in the program.
std::optional<double> usableCelsius(const std::optional<double>& celsius);
double inUnit(double celsius, TemperatureUnit unit);
// "%.0f" of a fan speed, negative speeds as 0, held to five digits; "--" for not a number.
QString fanSpeedText(double rpm);
// "%.0f%%" of a percentage held to 0...100; "--%" for not a number.
QString wholePercentText(double percent);
// A rate as the compact rate texts show it, no wider than "99.9G"; not a number reads as 0.
QString rateText(double bytesPerSecond, bool useBits);
double clampedOpacity(double opacity);
// The kinds drawn as dial rings in the single-icon layout.
bool isRing(MenuBarModuleKind kind);

} // namespace StatusReadingTexts
