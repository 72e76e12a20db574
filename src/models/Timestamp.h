#pragma once

#include <chrono>

// The point in time a reading was taken.
using Timestamp = std::chrono::system_clock::time_point;
