#pragma once

#include <memory>

#include "platform/linux/LinuxRoots.h"

class Clock;
class DesktopColorScheme;
class HidThermalApi;
class HostInfo;
class InstalledCopy;
class KeyValueStore;
class MachHost;
class Network;
class NotificationCenter;
class PowerProfile;
class PowerSources;
class ProcessTable;
class Registry;
class SleepMonitor;
class StatusNotifierTray;
class Sysctl;
class Volumes;
class Workspace;

// Every Linux backend of the platform layer, built and wired to each other once: the one place
// that knows them all. The program, its tools and its benchmarks take the interfaces from here.
//
// Create it on the main thread after the application object (the desktop services use the
// session and system buses, and the settings folder and the installed-copy test read the
// application's name and path); it must outlive everything handed its interfaces.
class LinuxPlatform {
public:
    // `roots` locate /proc, /sys, /dev and /run, also for the sensors, batteries and GPUs.
    explicit LinuxPlatform(LinuxRoots roots = {});
    ~LinuxPlatform();

    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const LinuxRoots& roots() const;

    // Sampling sources of the collectors.
    Clock& clock();
    HostInfo& hostInfo();
    MachHost& machHost();
    Sysctl& sysctl();
    Network& network();
    // "IOBlockStorageDriver", "IOAccelerator" and "AppleSmartBattery" services and the
    // "AppleSMC" user client.
    Registry& registry();
    PowerSources& powerSources();
    Volumes& volumes();
    HidThermalApi& hidThermal();
    ProcessTable& processTable();
    Workspace& workspace();

    // Desktop and session services.
    // The settings' store: one file per key in the application's configuration folder.
    KeyValueStore& defaults();
    NotificationCenter& notifications();
    SleepMonitor& sleepMonitor();
    PowerProfile& powerProfile();
    InstalledCopy& installedCopy();
    DesktopColorScheme& colorScheme();
    // The desktop's status-notifier watcher and its host.
    StatusNotifierTray& statusNotifierTray();

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};
