#pragma once

#include <QString>
#include <cstdint>

// Numbers as printf writes them in the C locale, whatever locale the user runs:
// a full stop as decimal point, no grouping, the exact binary value rounded half to even,
// "-0" for a negative value that rounds to zero, and "nan"/"inf" for the non-finite.
// Every text with a number in it takes the number from here.
class NumberText {
public:
    NumberText() = delete;

    // "%.<decimals>f"; decimals is clamped to 0...17.
    static QString fixed(double value, int decimals);

    // "%lld".
    static QString integer(int64_t value);
};
