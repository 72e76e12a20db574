#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"
#include "models/MenuBarModuleKind.h"

class AppSettings;

// One module's image in the per-module layout, in the chosen style.
class ModuleImage {
public:
    ModuleImage() = delete;

    static StatusItemImage render(MenuBarModuleKind kind, const MenuBarReadings& readings,
        const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio);
};
