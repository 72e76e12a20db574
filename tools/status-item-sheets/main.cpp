// status-item-sheets [folder]: draws the status-item images of every layout, module style and
// colour strategy, on dark and light menu bars and for broken readings, four times enlarged, into
// PNG sheets in the folder (the current one unless told): compact.png, compact-dark.png,
// single-icon.png, modules.png, bad-readings.png; and tray-slots.png, the tray images (lone rings,
// module rings) as square tray slots of 16 to 24 pixels show them, on light, dark and blue panels,
// ten times enlarged pixel for pixel; scaled-slots.png, the module images as a host that scales one
// image to its icon height shows them (waybar), 16 to 22 pixels high. For looking at what the
// renderer draws.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "menubar/StatusItemRenderer.h"
#include "models/AppSettings.h"
#include "platform/MemoryKeyValueStore.h"

namespace {

using R = StatusItemRenderer;
using Kind = MenuBarModuleKind;
using Sev = MetricSeverity;
using Strategy = MenuBarColorStrategy;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// A busy but healthy machine with one fan, a GPU, a battery and traffic.
MenuBarReadings sampleReadings()
{
    MenuBarReadings r;
    r.cpu.totalUsage = 37.4;
    r.memory.totalBytes = 16 * GiB;
    r.memory.usedBytes = 11 * GiB;
    r.thermal.primaryCelsius = 58.3;
    r.thermal.fans = {FanReading {
        .id = 0, .name = QStringLiteral("Fan"), .currentRPM = 2450, .minRPM = 1200, .maxRPM = 5800}};
    r.gpu.deviceUtilization = 23;
    r.network.activeInterface = QStringLiteral("wlp2s0");
    r.network.downloadBytesPerSec = 1.5 * 1024 * 1024;
    r.network.uploadBytesPerSec = 42 * 1024;
    r.battery.isPresent = true;
    r.battery.chargePercent = 76;
    r.cpuHistory = {12, 18, 25, 40, 33, 28, 45, 60, 52, 37, 30, 41, 55, 48, 37};
    r.memoryHistory = std::vector<double>(15, 68.7);
    r.thermalHistory = {50, 52, 55, 57, 58};
    r.fanHistory = {2000, 2200, 2450};
    r.gpuHistory = {10, 23};
    return r;
}

std::vector<Kind> allCasesVector()
{
    const auto all = allCases<Kind>();
    return {all.begin(), all.end()};
}

using Sample = std::pair<StatusItemImage, bool>; // the image and whether its menu bar is dark

// The panels the tray sheets show the images on: light, dark and blue (waybar's tray).
struct Panel {
    QColor colour;
    bool dark;
};
const Panel trayPanels[]
    = {{QColor(236, 236, 240), false}, {QColor(40, 40, 46), true}, {QColor(41, 128, 185), true}};

// Saves `sheet` as `name` in the folder and says where; false when it cannot be written.
bool saveTo(const QDir& folder, const QString& name, const QImage& sheet)
{
    const QString file = folder.filePath(name);
    if (!sheet.save(file)) {
        std::fprintf(stderr, "status-item-sheets: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Rows of images, each on its own menu bar, four times enlarged.
bool saveSheet(const QDir& folder, const QString& name, const std::vector<std::vector<Sample>>& rows)
{
    constexpr int scale = 4;
    constexpr int gap = 6;
    qreal width = 0;
    for (const std::vector<Sample>& row : rows) {
        qreal w = gap;
        for (const Sample& sample : row)
            w += sample.first.widthPt + gap;
        width = std::max(width, w);
    }
    QImage sheet(qRound(width * scale), static_cast<int>(rows.size()) * 26 * scale, QImage::Format_ARGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t i = 0; i < rows.size(); ++i) {
        qreal x = gap;
        const int top = static_cast<int>(i) * 26 * scale;
        for (const auto& [image, dark] : rows[i]) {
            const QRectF bar((x - gap / 2.0) * scale, top, (image.widthPt + gap) * scale, 24 * scale);
            painter.fillRect(bar, dark ? QColor(40, 40, 46) : QColor(236, 236, 240));
            painter.drawImage(QRectF(x * scale, top + scale, image.widthPt * scale, 22 * scale), image.image);
            x += image.widthPt + gap;
        }
    }
    painter.end();
    return saveTo(folder, name, sheet);
}

// The images a tray shows in square slots of a few sizes (rows), each drawn for its slot as the
// tray items draw it, on a light, a dark and a blue panel, ten times enlarged without smoothing.
bool saveTraySlots(const QDir& folder, const MenuBarReadings& r)
{
    constexpr int scale = 10;
    constexpr int gap = 4;
    const std::vector<int> sides {16, 18, 20, 22, 24};
    const auto& panels = trayPanels;
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults);
    settings.setSingleIconItems({Kind::cpu});
    settings.setModularStyle(ModuleDisplayStyle::ring);
    // The lone ring without and with its letter, then three module rings.
    const auto images = [&](bool dark, qreal ratioFor26) {
        std::vector<StatusItemImage> all;
        settings.setSingleIconBadgeMode(SingleIconBadgeMode::none);
        all.push_back(R::renderSingleIcon(r, settings, dark, ratioFor26));
        settings.setSingleIconBadgeMode(SingleIconBadgeMode::always);
        all.push_back(R::renderSingleIcon(r, settings, dark, ratioFor26));
        for (const Kind kind : {Kind::cpu, Kind::memory, Kind::thermal})
            all.push_back(R::renderModule(kind, r, settings, dark, ratioFor26));
        return all;
    };
    constexpr int perPanel = 5;
    const int cell = sides.back() + gap;
    QImage sheet(static_cast<int>(std::size(panels)) * perPanel * cell * scale,
        static_cast<int>(sides.size()) * cell * scale, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    for (size_t row = 0; row < sides.size(); ++row) {
        const int side = sides[row];
        for (size_t p = 0; p < std::size(panels); ++p) {
            const std::vector<StatusItemImage> all = images(panels[p].dark, side / 26.0);
            for (size_t i = 0; i < all.size(); ++i) {
                QImage slot(side, side, QImage::Format_RGB32);
                slot.fill(panels[p].colour);
                QPainter inSlot(&slot);
                // Pixel for pixel, as the tray items hand it over.
                QImage image = all[i].image;
                image.setDevicePixelRatio(1);
                inSlot.drawImage(QPoint((side - image.width()) / 2, (side - image.height()) / 2), image);
                inSlot.end();
                const int x = static_cast<int>((p * perPanel + i) * cell + gap / 2) * scale;
                const int y = static_cast<int>(row * cell + gap / 2) * scale;
                painter.drawImage(QRect(x, y, side * scale, side * scale), slot);
            }
        }
    }
    painter.end();
    return saveTo(folder, QStringLiteral("tray-slots.png"), sheet);
}

// The module images as a host that takes one image and scales it to its own icon height, keeping
// its width in proportion (waybar), shows them: drawn for a slot 16 pixels high, shown 16 to 22
// pixels high (rows), on a light, a dark and a blue panel, ten times enlarged without smoothing.
bool saveScaledSlots(const QDir& folder, const MenuBarReadings& r)
{
    constexpr int scale = 10;
    constexpr int gap = 6;
    constexpr qreal drawnHeight = 16;
    const std::vector<int> heights {16, 18, 20, 22};
    const auto& panels = trayPanels;
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults);
    settings.setModularStyle(ModuleDisplayStyle::ring);
    const std::vector<Kind> kinds {Kind::cpu, Kind::memory, Kind::thermal, Kind::network};
    std::vector<std::vector<QImage>> drawn;
    int rowWidth = gap;
    for (const auto& panel : panels) {
        std::vector<QImage> images;
        for (const Kind kind : kinds) {
            QImage image = R::renderModule(kind, r, settings, panel.dark, drawnHeight / R::imageHeight).image;
            image.setDevicePixelRatio(1);
            rowWidth += qCeil(image.width() * heights.back() / drawnHeight) + gap;
            images.push_back(image);
        }
        drawn.push_back(images);
    }
    int sheetHeight = 0;
    for (const int h : heights)
        sheetHeight += h + gap;
    QImage sheet(rowWidth * scale, sheetHeight * scale, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    int y = gap / 2;
    for (const int height : heights) {
        int x = gap / 2;
        for (size_t p = 0; p < std::size(panels); ++p) {
            for (const QImage& image : drawn[p]) {
                const QImage shown = image.height() == height
                    ? image
                    : image.scaledToHeight(height, Qt::SmoothTransformation);
                QImage slot(shown.width() + 4, height, QImage::Format_RGB32);
                slot.fill(panels[p].colour);
                QPainter(&slot).drawImage(2, 0, shown);
                painter.drawImage(QRect(x * scale, y * scale, slot.width() * scale, height * scale), slot);
                x += slot.width() + gap;
            }
        }
        y += height + gap;
    }
    painter.end();
    return saveTo(folder, QStringLiteral("scaled-slots.png"), sheet);
}

// Every sheet; false when one could not be written.
bool saveSheets(const QDir& folder)
{
    bool ok = true;
    MemoryKeyValueStore defaults;
    AppSettings settings(defaults);
    const MenuBarReadings r = sampleReadings();
    std::vector<std::vector<Sample>> compact;
    for (const bool dark : {true, false}) {
        std::vector<Sample> row;
        settings.setColorStrategy(Strategy::monochromeAlways);
        row.emplace_back(R::renderCompactStack(r, settings, dark), dark);
        settings.setColorStrategy(Strategy::colorfulAlways);
        row.emplace_back(R::renderCompactStack(r, settings, dark), dark);
        compact.push_back(row);
    }
    settings.setCompactShowFan(false);
    settings.setMenuBarBackgroundOpacity(0.8);
    MenuBarReadings alarm = r;
    alarm.cpu.totalUsage = 97;
    alarm.cpuSeverity = Sev::critical;
    alarm.thermal.primaryCelsius.reset();
    settings.setColorStrategy(Strategy::alertTintOnly);
    compact.push_back({{R::renderCompactStack(alarm, settings, true), true},
        {R::renderCompactStack(alarm, settings, false), false}});
    settings.setCompactShowTemp(false);
    settings.setCompactShowFan(true);
    settings.setCompactShowNetwork(false);
    settings.setMenuBarBackgroundOpacity(0);
    settings.setColorStrategy(Strategy::monochromeAlways);
    compact.push_back({{R::renderCompactStack(r, settings, true), true},
        {R::renderCompactStack(r, settings, false), false}});
    ok = saveSheet(folder, QStringLiteral("compact.png"), compact) && ok;
    const QString single = folder.filePath(QStringLiteral("compact-dark.png"));
    if (compact.front().front().first.image.save(single)) {
        std::printf("%s\n", qPrintable(single));
    } else {
        std::fprintf(stderr, "status-item-sheets: cannot write %s\n", qPrintable(single));
        ok = false;
    }

    std::vector<std::vector<Sample>> icons;
    settings.setSingleIconItems({});
    icons.push_back(
        {{R::renderSingleIcon(r, settings, true), true}, {R::renderSingleIcon(r, settings, false), false}});
    settings.setSingleIconItems(allCasesVector());
    for (const bool dark : {true, false}) {
        settings.setColorStrategy(Strategy::monochromeAlways);
        icons.push_back({{R::renderSingleIcon(r, settings, dark), dark}});
        settings.setColorStrategy(Strategy::colorfulAlways);
        icons.push_back({{R::renderSingleIcon(r, settings, dark), dark}});
    }
    MenuBarReadings low = r;
    low.battery = {.isPresent = true, .chargePercent = 8, .isCharging = false};
    low.gpu.deviceUtilization.reset();
    low.memorySeverity = Sev::warning;
    low.thermal.fans.clear();
    settings.setColorStrategy(Strategy::alertTintOnly);
    icons.push_back({{R::renderSingleIcon(low, settings, true), true}});
    ok = saveSheet(folder, QStringLiteral("single-icon.png"), icons) && ok;

    std::vector<std::vector<Sample>> modules;
    MenuBarReadings noSensor = r;
    noSensor.thermal.primaryCelsius.reset();
    noSensor.thermal.thermalState = ThermalHealthState::fair;
    for (const ModuleDisplayStyle style : allCases<ModuleDisplayStyle>()) {
        settings.setModularStyle(style);
        std::vector<Sample> row;
        settings.setColorStrategy(Strategy::colorfulAlways);
        for (const Kind kind : {Kind::cpu, Kind::memory, Kind::fan, Kind::network, Kind::battery})
            row.emplace_back(R::renderModule(kind, r, settings, true), true);
        settings.setColorStrategy(Strategy::monochromeAlways);
        row.emplace_back(R::renderModule(Kind::thermal, noSensor, settings, false), false);
        row.emplace_back(R::renderModule(Kind::cpu, r, settings, false), false);
        modules.push_back(row);
    }
    ok = saveSheet(folder, QStringLiteral("modules.png"), modules) && ok;

    // Broken readings: not-a-number, then enormous.
    std::vector<std::vector<Sample>> broken;
    settings.setCompactShowTemp(true);
    settings.setCompactShowFan(true);
    settings.setCompactShowNetwork(true);
    settings.setModularStyle(ModuleDisplayStyle::iconAndValue);
    for (const double v : {nan, 1e300}) {
        MenuBarReadings b;
        b.cpu.totalUsage = v;
        b.thermal.primaryCelsius = v;
        b.thermal.fans = {FanReading {.currentRPM = v, .minRPM = 0, .maxRPM = v}};
        b.gpu.deviceUtilization = v;
        b.network.downloadBytesPerSec = v;
        b.network.uploadBytesPerSec = v;
        b.battery = {.isPresent = true, .chargePercent = v};
        std::vector<Sample> row {
            {R::renderCompactStack(b, settings, true), true}, {R::renderSingleIcon(b, settings, true), true}};
        for (const Kind kind : {Kind::cpu, Kind::fan, Kind::network, Kind::battery})
            row.emplace_back(R::renderModule(kind, b, settings, true), true);
        broken.push_back(row);
    }
    ok = saveSheet(folder, QStringLiteral("bad-readings.png"), broken) && ok;
    ok = saveScaledSlots(folder, r) && ok;
    return saveTraySlots(folder, r) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    const QDir folder(arguments.size() > 1 ? arguments.at(1) : QDir::currentPath());
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "status-item-sheets: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    return saveSheets(folder) ? 0 : 1;
}
