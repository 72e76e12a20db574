#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"

class AppSettings;

// The fused two-row image: processor and memory, temperature and fan, network rates.
class CompactStackImage {
public:
    CompactStackImage() = delete;

    static StatusItemImage render(
        const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar, qreal pixelRatio);
};
