#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"
#include "menubar/StatusItemRenderer.h"

#include <QString>

#include <optional>

class AppSettings;

// The fused two-row image: processor and memory, temperature and fan, network rates.
class CompactStackImage {
public:
    CompactStackImage() = delete;

    // Everything the image shows: its texts, colours and bands. Two equal contents draw the same
    // image at the same pixel ratio, so an image whose content did not change is not drawn again.
    struct Content {
        bool isDarkMenuBar = true;
        bool showTemp = false;
        bool showFan = false;
        bool showNetwork = false;
        bool useColor = false;
        std::optional<double> capsuleOpacity;
        StatusItemRenderer::CompactBands bands;
        StatusItemRenderer::CompactColors colors;
        QString cpu, memory, temperature, temperatureUnit, fan, download, upload;
        bool operator==(const Content&) const = default;
    };

    static Content content(const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar);
    static StatusItemImage draw(const Content& content, qreal pixelRatio);
};
