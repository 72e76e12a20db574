#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// A few values kept by key, for what is asked for again and again with a handful of keys (fonts
// and their measures): a linear search over at most `most` entries, which for so few beats a
// hash of the key. Once full it keeps what it has and computes anything else afresh each time,
// so an unexpected run of keys costs time, never memory. Not shared between threads: keep one
// per thread (thread_local) where more than one thread asks.
template<typename Key, typename Value, std::size_t most = 64> class SmallCache {
public:
    // The value kept for `key`, else `make()`, kept while there is room.
    template<typename Make> Value get(const Key& key, Make&& make)
    {
        for (const auto& [known, value] : m_entries) {
            if (known == key)
                return value;
        }
        Value value = std::forward<Make>(make)();
        if (m_entries.size() < most)
            m_entries.emplace_back(key, value);
        return value;
    }

private:
    std::vector<std::pair<Key, Value>> m_entries;
};
