#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"
#include "models/MenuBarColorStrategy.h"
#include "models/MenuBarModuleKind.h"
#include "models/MetricSeverity.h"
#include "models/SingleIconBadgeMode.h"

#include <QString>

#include <optional>
#include <vector>

class AppSettings;

// The single image of dials and glyphs, one per chosen module.
class SingleIconImage {
public:
    SingleIconImage() = delete;

    // What one module shows in the image.
    struct Item {
        MenuBarModuleKind kind = MenuBarModuleKind::cpu;
        MetricSeverity grade = MetricSeverity::normal;
        // The dial's number, the temperature, the fan's speed, the download rate or the charge.
        QString text;
        // The upload rate.
        QString secondText;
        // The dial's, the thermometer's or the battery's fill, held to a step no pixel shows.
        double level = 0;
        bool charging = false;
        bool operator==(const Item&) const = default;
    };
    // Everything the image shows: two equal contents draw the same image at the same pixel ratio,
    // so an image whose content did not change is not drawn again.
    struct Content {
        bool isDarkMenuBar = true;
        MenuBarColorStrategy strategy = MenuBarColorStrategy::monochromeAlways;
        bool useColor = false;
        std::optional<double> capsuleOpacity;
        std::vector<MenuBarModuleKind> chosen;
        SingleIconBadgeMode badgeMode = SingleIconBadgeMode::automatic;
        std::vector<Item> items;
        bool operator==(const Content&) const = default;
    };

    static Content content(const MenuBarReadings& readings, const AppSettings& settings, bool isDarkMenuBar);
    static StatusItemImage draw(const Content& content, qreal pixelRatio);
};
