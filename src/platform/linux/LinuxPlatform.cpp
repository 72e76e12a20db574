/*
 * Builds the Linux backends as members of one private struct and hands them out through their
 * interfaces. Construction first creates the members in order, passing shared ones such as the
 * roots, the link table and the memory reader to those that need them. The constructor body then
 * adds the links that run through callbacks: the host's sources, the registry's services and the
 * late arrival of a D-Bus bus. Those callbacks point back into the struct, so it lives at a fixed
 * heap address and is not moved.
 */
#include "platform/linux/LinuxPlatform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include "platform/linux/EmulatedSmc.h"
#include "platform/linux/FileKeyValueStore.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/LinuxBlockStorage.h"
#include "platform/linux/LinuxBuses.h"
#include "platform/linux/LinuxClock.h"
#include "platform/linux/LinuxColorScheme.h"
#include "platform/linux/LinuxGpuAccelerators.h"
#include "platform/linux/LinuxHidThermal.h"
#include "platform/linux/LinuxHostInfo.h"
#include "platform/linux/LinuxInstalledCopy.h"
#include "platform/linux/LinuxInterfaceList.h"
#include "platform/linux/LinuxLinkTable.h"
#include "platform/linux/LinuxMachHost.h"
#include "platform/linux/LinuxMeminfo.h"
#include "platform/linux/LinuxNetwork.h"
#include "platform/linux/LinuxPowerProfile.h"
#include "platform/linux/LinuxPowerSupplies.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/LinuxSleepMonitor.h"
#include "platform/linux/LinuxStatusNotifierTray.h"
#include "platform/linux/LinuxSysctl.h"
#include "platform/linux/LinuxThermalState.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/LinuxWorkspace.h"

// Members are built in declaration order, so each one's dependencies come before it.
struct LinuxPlatform::Parts {
    // The parameter is moved from at once. It has a name of its own so that `roots`, here and in
    // the member initialisers, means the member that holds the paths.
    explicit Parts(LinuxRoots rootsToUse)
        : roots(std::move(rootsToUse))
    {
        // The callbacks read the two values when the host asks, so a later change of profile or
        // temperature is seen without setting them again.
        host.setThermalStateSource([this] { return thermalState.read(); });
        host.setLowPowerModeSource([this] { return powerProfile.isLowPowerModeEnabled(); });
        registry.addServiceClass("IOBlockStorageDriver", [this] { return blockStorage.services(); });
        registry.addServiceClass("IOAccelerator", gpus.serviceReader());
        registry.addServiceClass("AppleSmartBattery", powerSupplies.smartBatteryReader());
        // This factory captures a copy of the roots and does not reach back into the parts.
        registry.addUserClient("AppleSMC",
            [sensors = roots]() -> std::unique_ptr<UserClient> { return EmulatedSmc::open(sensors); });
        // A bus that was silent at start is taken up when it answers.
        QObject::connect(&buses, &LinuxBuses::sessionConnected, &colorScheme, [this] {
            notifications.attach(buses.session());
            colorScheme.attach(buses.session());
            statusNotifierTray.attach(buses.session());
        });
        // The buses object is not owned here and can outlive the parts. With colorScheme as the
        // context, Qt drops the connection when that member is destroyed, so the lambda does not
        // run on parts that are gone.
        QObject::connect(&buses, &LinuxBuses::systemConnected, &colorScheme, [this] {
            powerProfile.attach(buses.system());
            sleepMonitor.attach(buses.system());
        });
    }

    LinuxRoots roots;
    LinuxBuses& buses = LinuxBuses::instance();
    // Before the process table, whose descriptor budget follows the limit.
    bool descriptorLimitRaised = LinuxProcessTable::raiseDescriptorLimit();
    LinuxClock clock;
    LinuxMeminfo meminfo {roots};
    // One table serves both the interface list and the network backend, so it has to be built
    // before them and destroyed after them.
    LinuxLinkTable links;
    LinuxInterfaceList interfaces {links};
    // Interface queries are passed on to the list above, which is why that list is declared first.
    LinuxSysctl sysctl {roots, meminfo, [this](std::span<const int> mib, std::span<std::byte> buffer) {
                            return interfaces.read(mib, buffer);
                        }};
    LinuxMachHost mach {roots, meminfo};
    LinuxPowerProfile powerProfile {buses.system()};
    LinuxThermalState thermalState {roots};
    LinuxHostInfo host {roots};
    LinuxHidThermal hid {roots};
    LinuxNetwork network {links, roots};
    LinuxVolumes volumes {roots};
    LinuxBlockStorage blockStorage {roots};
    LinuxGpuAccelerators gpus {roots, clock};
    LinuxPowerSupplies powerSupplies {roots, clock};
    LinuxProcessTable processes {roots, std::nullopt, &meminfo};
    LinuxWorkspace workspace {roots};
    // Declared after the storage, GPU and battery backends, so the readers it holds are destroyed
    // before the objects they call.
    LinuxRegistry registry;

    FileKeyValueStore defaults;
    FreedesktopNotifications notifications {buses.session()};
    LinuxSleepMonitor sleepMonitor {buses.system()};
    LinuxInstalledCopy installedCopy {QCoreApplication::applicationFilePath()};
    LinuxColorScheme colorScheme {buses.session()};
    LinuxStatusNotifierTray statusNotifierTray {buses.session()};
};

LinuxPlatform::LinuxPlatform(LinuxRoots roots)
    : m(std::make_unique<Parts>(std::move(roots)))
{
}

// Defined here because unique_ptr needs the complete Parts to delete it. Members go in reverse
// order, the desktop services first and the roots last.
LinuxPlatform::~LinuxPlatform() = default;

const LinuxRoots& LinuxPlatform::roots() const
{
    return m->roots;
}
Clock& LinuxPlatform::clock()
{
    return m->clock;
}
HostInfo& LinuxPlatform::hostInfo()
{
    return m->host;
}
MachHost& LinuxPlatform::machHost()
{
    return m->mach;
}
Sysctl& LinuxPlatform::sysctl()
{
    return m->sysctl;
}
Network& LinuxPlatform::network()
{
    return m->network;
}
Registry& LinuxPlatform::registry()
{
    return m->registry;
}
// The same object feeds the registry's AppleSmartBattery service, which lets both answers come
// from one reading of the batteries.
PowerSources& LinuxPlatform::powerSources()
{
    return m->powerSupplies;
}
Volumes& LinuxPlatform::volumes()
{
    return m->volumes;
}
HidThermalApi& LinuxPlatform::hidThermal()
{
    return m->hid;
}
ProcessTable& LinuxPlatform::processTable()
{
    return m->processes;
}
Workspace& LinuxPlatform::workspace()
{
    return m->workspace;
}
KeyValueStore& LinuxPlatform::defaults()
{
    return m->defaults;
}
NotificationCenter& LinuxPlatform::notifications()
{
    return m->notifications;
}
SleepMonitor& LinuxPlatform::sleepMonitor()
{
    return m->sleepMonitor;
}
PowerProfile& LinuxPlatform::powerProfile()
{
    return m->powerProfile;
}
InstalledCopy& LinuxPlatform::installedCopy()
{
    return m->installedCopy;
}
DesktopColorScheme& LinuxPlatform::colorScheme()
{
    return m->colorScheme;
}
StatusNotifierTray& LinuxPlatform::statusNotifierTray()
{
    return m->statusNotifierTray;
}
