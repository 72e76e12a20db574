#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"

class AppSettings;

// The single image of dials and glyphs, one per chosen module.
class SingleIconImage {
public:
    SingleIconImage() = delete;

    static StatusItemImage render(
        const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio);
};
