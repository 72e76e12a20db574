#pragma once

#include <QString>

// Names shown where the hardware does not name itself.
struct PlatformNames {
    static QString chip() { return QStringLiteral("CPU"); }
    static QString model() { return QStringLiteral("PC"); }
    static QString gpu() { return QStringLiteral("GPU"); }
    static QString rootVolume() { return QStringLiteral("/"); }
    static QString interface() { return QStringLiteral("--"); }
};
