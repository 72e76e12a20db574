#pragma once

#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

// Fixed-capacity history: once full, each append overwrites the oldest value, so memory stays
// constant however long the program runs. All storage is allocated at construction.
template<typename T> class RingBuffer {
    static_assert(std::is_default_constructible_v<T>, "slots are allocated up front");

public:
    // A capacity below 1 is a programming error and stops the program, in release builds too.
    explicit RingBuffer(int64_t capacity)
        : m_storage(checkedCapacity(capacity))
        , m_capacity(capacity)
    {
    }

    void append(T value)
    {
        m_storage[m_writeIndex] = std::move(value);
        m_writeIndex = (m_writeIndex + 1) % m_capacity;
        if (m_count < m_capacity)
            ++m_count;
    }

    // The held values, oldest first.
    std::vector<T> elements() const
    {
        std::vector<T> result;
        if (m_count == 0)
            return result;
        result.reserve(static_cast<std::size_t>(m_count));
        // Until the ring is full the values sit from slot 0; afterwards the oldest is the next to be
        // overwritten.
        const int64_t start = m_count < m_capacity ? 0 : m_writeIndex;
        for (int64_t i = 0; i < m_count; ++i)
            result.push_back(m_storage[(start + i) % m_capacity]);
        return result;
    }

    int64_t count() const { return m_count; }
    int64_t capacity() const { return m_capacity; }

private:
    static std::size_t checkedCapacity(int64_t capacity)
    {
        Q_ASSERT_X(capacity >= 1, "RingBuffer", "capacity must be at least 1");
        if (capacity < 1) {
            qCritical("RingBuffer: capacity %lld is below 1", static_cast<long long>(capacity));
            std::abort();
        }
        return static_cast<std::size_t>(capacity);
    }

    std::vector<T> m_storage;
    int64_t m_writeIndex = 0;
    int64_t m_count = 0;
    int64_t m_capacity;
};
