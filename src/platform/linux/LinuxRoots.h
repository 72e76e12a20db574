#pragma once

#include <cstdlib>
#include <string>

// Where the Linux backends find the kernel's trees. Tests point these at recorded
// trees under tests/fixtures.
struct LinuxRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string run = "/run";

    // The roots under MIREVAL_ROOTS (its proc, sys, dev and run folders) when that names a
    // folder, else the machine's own. Only tests and developer tools set it, to run the program
    // on a recorded machine.
    static LinuxRoots fromEnvironment()
    {
        const char* base = std::getenv("MIREVAL_ROOTS");
        if (base == nullptr || *base == '\0')
            return {};
        const std::string root(base);
        return {root + "/proc", root + "/sys", root + "/dev", root + "/run"};
    }
};
