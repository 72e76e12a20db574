#pragma once

#include <QColor>

// The three colours of one tone, for the appearance they were made for.
struct ToneColors {
    // Fill of pills and badges.
    QColor pillBg;
    // Text, symbols, chart lines and accents.
    QColor fg;
    // Tint of cards and tiles.
    QColor cardBg;
};
