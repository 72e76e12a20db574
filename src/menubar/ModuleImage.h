#pragma once

#include "menubar/MenuBarReadings.h"
#include "menubar/StatusItemImage.h"
#include "models/MenuBarModuleKind.h"
#include "models/ModuleDisplayStyle.h"

#include <QColor>
#include <QString>

#include <vector>

class AppSettings;

// One module's image in the per-module layout, in the chosen style.
class ModuleImage {
public:
    ModuleImage() = delete;

    // Everything the image shows: two equal contents draw the same image at the same pixel ratio,
    // so an image whose content did not change is not drawn again.
    struct Content {
        MenuBarModuleKind kind = MenuBarModuleKind::cpu;
        ModuleDisplayStyle style = ModuleDisplayStyle::ring;
        bool isDarkMenuBar = true;
        bool useColor = false;
        QColor color;
        QString label, value;
        // The ring's or bar's fill, held to a step no pixel shows.
        double level = 0;
        // The sparkline's values and the top of its scale; empty in the other styles.
        std::vector<double> history;
        double scale = 0;
        // The network module's rates.
        QString download, upload;
        bool operator==(const Content&) const = default;
    };

    static Content content(MenuBarModuleKind kind, const MenuBarReadings& readings,
        const AppSettings& settings, bool isDarkMenuBar);
    static StatusItemImage draw(const Content& content, qreal pixelRatio);
};
