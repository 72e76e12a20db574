#pragma once

#include <QString>

#include <cmath>
#include <utility>

#include "views/theme/ThemeColor.h"

// One coloured share of a segmented bar. The fraction is kept within 0…1: above 1 (or not a
// number) it is 1, below 0 it is 0.
struct BarSegment {
    BarSegment(QString segmentId, double share, ThemeColor segmentColor)
        : id(std::move(segmentId))
        , fraction(clamped(share))
        , color(std::move(segmentColor))
    {
    }

    // The identity within one bar.
    QString id;
    // The share of the whole bar, 0…1.
    double fraction;
    ThemeColor color;

    static double clamped(double fraction)
    {
        const double atMostOne = std::isnan(fraction) || fraction > 1 ? 1.0 : fraction;
        return atMostOne < 0 ? 0.0 : atMostOne;
    }
};
