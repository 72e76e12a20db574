#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// An open connection to a hardware service that exchanges fixed-size records.
// Closed when destroyed.
class UserClient {
public:
    virtual ~UserClient() = default;

    // Sends `input` to the method `selector` and fills `output` (whose size the caller
    // sets); returns 0 on success and a non-zero code otherwise.
    virtual int32_t callStructMethod(uint32_t selector, std::span<const std::byte> input, std::span<std::byte> output) = 0;
};
