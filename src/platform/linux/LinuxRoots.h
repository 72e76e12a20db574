#pragma once

#include <string>

// Where the Linux backends find the kernel's trees. Tests point these at recorded
// trees under tests/fixtures.
struct LinuxRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string run = "/run";
};
