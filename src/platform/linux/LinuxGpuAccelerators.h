#pragma once

#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/Clock.h"
#include "platform/PropertyDictionary.h"
#include "platform/linux/LinuxKernelFile.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/LinuxRoots.h"

// The "IOAccelerator" services: one per DRM card (/sys/class/drm/cardN, not its
// connectors), in card order, each with "model" and, where the driver gives them,
// "PerformanceStatistics" -> "Device Utilization %" (amdgpu's busy percentage; for i915
// and xe the share of the interval spent outside RC6) and "In use system memory"
// (amdgpu's VRAM plus GTT in use). No key is made up where the driver gives none.
//
// A runtime-suspended device is never woken: while it sleeps only its name is read and,
// for the drivers above, its utilisation is 0 (a sleeping GPU does no work).
// One caller at a time.
class LinuxGpuAccelerators {
public:
    // What a card's device/uevent says about the device behind it.
    struct DeviceIdentity {
        std::string_view driver;
        std::optional<uint16_t> pciVendor;
    };

    LinuxGpuAccelerators(LinuxRoots roots, const Clock& clock);
    ~LinuxGpuAccelerators();
    LinuxGpuAccelerators(const LinuxGpuAccelerators&) = delete;
    LinuxGpuAccelerators& operator=(const LinuxGpuAccelerators&) = delete;

    // Nothing when /sys/class/drm exists but cannot be listed; an empty list without cards.
    std::optional<std::vector<std::optional<PropertyDictionary>>> services();
    // services() for LinuxRegistry::addServiceClass; valid while this object lives.
    LinuxRegistry::ServiceReader serviceReader();

    static DeviceIdentity parseDeviceUevent(std::string_view text);

private:
    enum class Driver { other, amdgpu, i915, xe };

    // What a card is does not change while it exists: a driver that lets go of the device
    // takes the card with it.
    struct Identity {
        Driver driver = Driver::other;
        QString model;
    };

    struct Card {
        Card(std::string cardBase, unsigned cardNumber);

        std::string base;
        unsigned number;
        bool seen = true;
        std::optional<Identity> identity; // read once, when it can be
        LinuxKernelFile runtimeStatus;
        LinuxKernelFile busyPercent;
        LinuxKernelFile vramUsed;
        LinuxKernelFile gttUsed;
        // RC6 (i915) or idle (xe) residency in ms; which one the kernel has is found on first use.
        std::vector<LinuxKernelFile> residencyCandidates;
        int residencySource = -1;
        std::optional<int64_t> lastResidencyMs;
        double lastResidencyTime = 0;
    };

    static std::optional<Identity> readIdentity(const std::string& base);
    std::optional<PropertyDictionary> read(Card& card, double now);
    std::optional<int64_t> readResidency(Card& card);

    LinuxRoots m_roots;
    const Clock& m_clock;
    std::string m_classPath;
    DIR* m_classDir = nullptr;
    std::vector<Card> m_cards; // by card number
};
