#pragma once

#include "models/TemperatureUnit.h"

#include <QString>
#include <cstdint>

// The short texts of sizes, rates, temperatures and uptime that every view shows.
class MetricFormatter {
public:
    MetricFormatter() = delete;

    // Binary steps (1024): "1.5 GB", "512 B".
    static QString bytes(uint64_t bytes);
    // Decimal steps (1000): "1.50 TB", or "1.50T" when compact.
    static QString diskBytes(uint64_t bytes, bool compact);
    // Bytes per second, shown in bits (decimal steps) or bytes (binary steps). The compact form
    // never shows four digits. Negative and not-a-number rates read as 0.
    static QString speed(double bytesPerSecond, bool useBits, bool compact);
    // Whole degrees with the unit's letter: "98°F".
    static QString temperature(double celsius, TemperatureUnit unit);
    // Whole degrees with the degree sign only: "-3°".
    static QString temperatureShort(double celsius, TemperatureUnit unit);
    // Whole revolutions per minute: "2544 RPM"; a negative speed reads as 0.
    static QString fanRPM(double rpm);
    // "3天 5小时", "1小时 0分" or "0分钟". Negative, non-finite and out-of-range inputs read as 0.
    static QString uptime(double seconds);
};
