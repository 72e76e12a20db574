#pragma once

// What this build offers; fixed when the program is built.
struct AppCapabilities {
    AppCapabilities() = delete;

    static constexpr bool isAppStoreBuild = false;
    static constexpr bool supportsHardwareTempSensors = true;
    static constexpr bool supportsProcessRadar = true;
};
