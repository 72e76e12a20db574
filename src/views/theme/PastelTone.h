#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <cstdint>

#include "models/MetricSeverity.h"

// One of the five colour families the panels, cards and charts are drawn in. A design token
// only: never stored.
class PastelTone {
public:
    enum Value : std::uint8_t { blue, orange, green, purple, red };

    constexpr PastelTone(Value value) // NOLINT(google-explicit-constructor): a tone is its case
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; } // NOLINT(google-explicit-constructor)

    // A graded reading's tone: the metric's own tone while normal, orange for a warning and red
    // when critical.
    static constexpr PastelTone forSeverity(MetricSeverity severity, PastelTone normal)
    {
        switch (severity) {
        case MetricSeverity::normal:
            return normal;
        case MetricSeverity::warning:
            return orange;
        case MetricSeverity::critical:
            break;
        }
        return red;
    }

private:
    Value m_value;
};

inline size_t qHash(PastelTone tone, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(PastelTone::Value(tone)), seed);
}
