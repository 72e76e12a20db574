/*
 * Answers two questions about time: the seconds since boot as one fractional number, and the
 * current date.
 */
#include "platform/linux/LinuxClock.h"

#include <ctime>

double LinuxClock::absoluteSeconds() const
{
    timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::chrono::system_clock::time_point LinuxClock::now() const
{
    return std::chrono::system_clock::now();
}
