#pragma once

#include <cstdint>

// What the sensor controller says about one key: the size of its value and the
// four-character code of the value's type.
struct SMCKeyDataKeyInfo {
    uint32_t dataSize = 0;
    uint32_t dataType = 0;
    uint8_t dataAttributes = 0;
    uint8_t pad1 = 0;
    uint8_t pad2 = 0;
    uint8_t pad3 = 0;

    bool operator==(const SMCKeyDataKeyInfo&) const = default;
};
