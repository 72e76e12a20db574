#pragma once

#include <QColor>
#include <QFont>

#include "views/theme/PastelTone.h"
#include "views/theme/ToneColors.h"

// The colours and fonts every panel, card, chart, HUD and preferences view draws with. Each
// colour is resolved when it is asked for, for the program's current appearance, so views ask
// at paint time and never test the appearance themselves. Main thread only.
class KestroTheme {
public:
    KestroTheme() = delete;

    // Canvas of panels and windows (dashboard bubble, HUD, preferences).
    static QColor popoverCanvas();
    // Outline strokes, such as the dashboard bubble's rim.
    static QColor popoverRim();
    // Card and panel backgrounds in the neutral card style.
    static QColor neutralCardBg();
    // Quiet neutral fills of idle buttons and controls.
    static QColor neutralSubtleBg();
    // Surfaces of list rows and setting rows.
    static QColor rowSurfaceBg();
    // Tracks behind charts and bars.
    static QColor trackBg();
    // Divider lines and thin rims.
    static QColor dividerColor();
    static QColor textPrimary();
    static QColor textSecondary();
    static QColor textMuted();

    // The three colours of `tone`.
    static ToneColors colors(PastelTone tone);

    // The rounded face (Nunito, with the system's CJK fonts for Chinese and its colour emoji face
    // for emoji) at `size` points, where one point is one logical pixel of the window it is drawn in.
    static QFont roundedFont(qreal size, QFont::Weight weight);
    // The same with tabular digits, for numbers that change.
    static QFont roundedDigits(qreal size, QFont::Weight weight);
    // The plain system sans face at `size` points, for the few texts the design does not round.
    static QFont systemFont(qreal size, QFont::Weight weight);
    // The height of a line in `font`: its own face's ascent and descent.
    static qreal lineHeight(const QFont& font);

    // The appearance every colour resolves for. The application delegate sets it from the
    // appearance resolver before it changes the application palette, whose change repaints
    // every open widget.
    static void setDarkAppearance(bool dark);
    static bool isDarkAppearance();

    // The one way a light/dark pair becomes a colour: the pair's member for the current appearance.
    // For the few looks a view keeps of its own, resolved at paint time like the theme's.
    static QColor dynamicColor(QColor light, QColor dark);
};
