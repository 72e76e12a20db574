/*
 * Checks that a buffer of fixed capacity keeps the newest values, hands them out oldest first and
 * drops the oldest when an append finds it full. Hand-written cases cover the edges, and a sweep
 * compares the buffer with the tail of a plain vector.
 */
#include "models/RingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Appends count consecutive numbers and returns them as the reference: first 0 and count 4 give 0,
// 1, 2, 3.
std::vector<double> appended(RingBuffer<double>& buffer, int first, int count)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), first);
    for (double v : values)
        buffer.append(v);
    return values;
}

TEST(RingBufferTest, NewBufferIsEmpty)
{
    const RingBuffer<double> buffer(30);
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(buffer.capacity(), 30);
    EXPECT_TRUE(buffer.elements().empty());
}

TEST(RingBufferTest, CapacityOneKeepsOnlyTheLatestValue)
{
    RingBuffer<double> buffer(1);
    for (double v : {7.0, 8.0, 9.0}) {
        buffer.append(v);
        EXPECT_EQ(buffer.elements(), std::vector<double> {v});
        EXPECT_EQ(buffer.count(), 1);
    }
}

TEST(RingBufferTest, OverwritesTheOldestOnceFull)
{
    RingBuffer<double> buffer(3);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        buffer.append(v);
    EXPECT_EQ(buffer.count(), 3);
    EXPECT_EQ(buffer.elements(), (std::vector<double> {2, 3, 4}));
}

TEST(RingBufferTest, ExactlyFullBufferWrapsOnTheNextAppend)
{
    RingBuffer<double> buffer(4);
    appended(buffer, 0, 4);
    EXPECT_EQ(buffer.elements(), (std::vector<double> {0, 1, 2, 3}));
    buffer.append(4);
    EXPECT_EQ(buffer.elements(), (std::vector<double> {1, 2, 3, 4}));
}

// The totals run past three times the capacity, so the write position wraps repeatedly. With
// capacity 3 and 5 appends, 2, 3, 4 must remain.
TEST(RingBufferTest, ElementsAreTheLatestValuesOldestFirst)
{
    for (int capacity : {1, 2, 3, 5, 30}) {
        for (int total = 0; total <= 3 * capacity + 1; ++total) {
            RingBuffer<double> buffer(capacity);
            const std::vector<double> values = appended(buffer, 0, total);
            const auto kept = std::min(total, capacity);
            const std::vector<double> expected(values.end() - kept, values.end());
            EXPECT_EQ(buffer.elements(), expected) << "capacity " << capacity << " appends " << total;
            EXPECT_EQ(buffer.count(), kept);
        }
    }
}

// The copy overwrites the 1 it inherited, which would show in the original if they shared storage.
TEST(RingBufferTest, CopiesAreIndependent)
{
    RingBuffer<double> original(2);
    original.append(1);
    RingBuffer<double> copy = original;
    copy.append(2);
    copy.append(3);
    EXPECT_EQ(original.elements(), std::vector<double> {1});
    EXPECT_EQ(copy.elements(), (std::vector<double> {2, 3}));
}

// Capacity must be at least 1; otherwise the process dies with "capacity" in its error output.
TEST(RingBufferDeathTest, CapacityBelowOneStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int64_t capacity : {int64_t {0}, int64_t {-1}})
        EXPECT_DEATH(RingBuffer<double> {capacity}, "capacity") << capacity;
}

} // namespace
