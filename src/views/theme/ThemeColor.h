#pragma once

#include <QColor>

#include "views/theme/KestroTheme.h"
#include "views/theme/PastelTone.h"

// A colour as a view is given it: a theme colour (shared or of a tone) that is resolved when it
// is painted, so a view that keeps one follows a change of appearance without being told, or a
// fixed colour. An opacity multiplies the alpha of whatever it resolves to.
class ThemeColor {
public:
    enum class ToneRole { pillBg, fg, cardBg };
    using SharedColor = QColor (*)();

    // A fixed colour.
    ThemeColor(const QColor& fixed) // NOLINT(google-explicit-constructor): any colour will do
        : m_fixed(fixed)
    {
    }
    // One of the theme's shared colours, e.g. ThemeColor(&KestroTheme::textPrimary).
    ThemeColor(SharedColor shared) // NOLINT(google-explicit-constructor)
        : m_shared(shared)
    {
    }
    static ThemeColor tone(PastelTone tone, ToneRole role)
    {
        ThemeColor color {QColor()};
        color.m_tone = tone;
        color.m_role = role;
        color.m_isTone = true;
        return color;
    }

    // The same colour with its alpha multiplied by `opacity`.
    ThemeColor withOpacity(qreal opacity) const
    {
        ThemeColor color = *this;
        color.m_opacity *= opacity;
        return color;
    }

    QColor resolve() const
    {
        QColor color = m_fixed;
        if (m_isTone) {
            const ToneColors colors = KestroTheme::colors(m_tone);
            color = m_role == ToneRole::pillBg ? colors.pillBg
                : m_role == ToneRole::fg       ? colors.fg
                                               : colors.cardBg;
        } else if (m_shared != nullptr) {
            color = m_shared();
        }
        if (m_opacity != 1.0)
            color.setAlphaF(static_cast<float>(color.alphaF() * m_opacity));
        return color;
    }

private:
    QColor m_fixed;
    SharedColor m_shared = nullptr;
    PastelTone m_tone = PastelTone::blue;
    ToneRole m_role = ToneRole::fg;
    bool m_isTone = false;
    qreal m_opacity = 1.0;
};
