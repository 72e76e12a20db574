#include "views/theme/KestroTheme.h"

#include "menubar/StatusItemRenderer.h"
#include "models/SmallCache.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <tuple>
#include <utility>
#include <vector>

namespace {

bool darkAppearance = false;

QColor rgb(int r, int g, int b, qreal alpha = 1.0)
{
    QColor color(r, g, b);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

struct ToneRow {
    QColor pillLight, pillDark, fgLight, fgDark, cardLight, cardDark;
};

ToneRow toneRow(PastelTone tone)
{
    switch (tone) {
    case PastelTone::blue:
        return {rgb(231, 245, 255), rgb(11, 142, 245, 0.20), rgb(11, 142, 245), rgb(84, 184, 255),
            rgb(239, 248, 255), rgb(11, 142, 245, 0.13)};
    case PastelTone::orange:
        return {rgb(255, 242, 230), rgb(245, 142, 38, 0.20), rgb(244, 140, 35), rgb(255, 172, 82),
            rgb(255, 246, 238), rgb(245, 142, 38, 0.13)};
    case PastelTone::green:
        return {rgb(234, 249, 238), rgb(26, 168, 78, 0.20), rgb(25, 166, 78), rgb(74, 222, 128),
            rgb(240, 251, 243), rgb(26, 168, 78, 0.13)};
    case PastelTone::purple:
        return {rgb(240, 234, 255), rgb(108, 56, 245, 0.22), rgb(108, 56, 245), rgb(177, 145, 255),
            rgb(245, 241, 255), rgb(108, 56, 245, 0.14)};
    case PastelTone::red:
        break;
    }
    return {rgb(255, 237, 234), rgb(240, 78, 58, 0.20), rgb(238, 78, 58), rgb(255, 120, 104),
        rgb(255, 242, 240), rgb(240, 78, 58, 0.13)};
}

// Point sizes of the design are logical pixels; Qt's point sizes follow the screen's logical dpi.
qreal pointsToQtPoints(qreal size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return size * 72.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

void KestroTheme::setDarkAppearance(bool dark)
{
    darkAppearance = dark;
}

bool KestroTheme::isDarkAppearance()
{
    return darkAppearance;
}

QColor KestroTheme::dynamicColor(QColor light, QColor dark)
{
    return darkAppearance ? dark : light;
}

QColor KestroTheme::popoverCanvas()
{
    return dynamicColor(rgb(255, 255, 255, 0.985), rgb(24, 25, 31, 0.98));
}

QColor KestroTheme::popoverRim()
{
    return dynamicColor(rgb(15, 23, 42, 0.06), rgb(255, 255, 255, 0.09));
}

QColor KestroTheme::neutralCardBg()
{
    return dynamicColor(rgb(247, 248, 250), rgb(34, 36, 44));
}

QColor KestroTheme::neutralSubtleBg()
{
    return dynamicColor(rgb(238, 241, 245), rgb(44, 47, 58));
}

QColor KestroTheme::rowSurfaceBg()
{
    return dynamicColor(rgb(255, 255, 255, 0.96), rgb(255, 255, 255, 0.04));
}

QColor KestroTheme::trackBg()
{
    return dynamicColor(rgb(15, 23, 42, 0.065), rgb(255, 255, 255, 0.08));
}

QColor KestroTheme::dividerColor()
{
    return dynamicColor(rgb(15, 23, 42, 0.055), rgb(255, 255, 255, 0.075));
}

QColor KestroTheme::textPrimary()
{
    return dynamicColor(rgb(23, 28, 38), rgb(243, 244, 246));
}

QColor KestroTheme::textSecondary()
{
    return dynamicColor(rgb(107, 114, 128), rgb(156, 163, 175));
}

QColor KestroTheme::textMuted()
{
    return dynamicColor(rgb(156, 163, 175), rgb(107, 114, 128));
}

ToneColors KestroTheme::colors(PastelTone tone)
{
    const ToneRow row = toneRow(tone);
    return {dynamicColor(row.pillLight, row.pillDark), dynamicColor(row.fgLight, row.fgDark),
        dynamicColor(row.cardLight, row.cardDark)};
}

QFont KestroTheme::roundedFont(qreal size, QFont::Weight weight)
{
    // Asked for at every paint and measure, in a handful of sizes.
    thread_local SmallCache<std::tuple<qreal, QFont::Weight, qreal>, QFont> fonts;
    const qreal points = pointsToQtPoints(size);
    return fonts.get({size, weight, points}, [&] {
        // The menu-bar renderer registers the rounded face and knows its fallbacks; the windows
        // use the same face, sized for the screen rather than the renderer's 72-dpi layout
        // device. A fresh font, since the renderer's is bound to that device, so that metrics
        // taken without a device agree with what a widget paints.
        const QFont rendererFont = StatusItemRenderer::roundedFont(size, weight, false);
        QFont font;
        font.setFamilies(rendererFont.families());
        font.setWeight(weight);
        font.setPointSizeF(points);
        return font;
    });
}

QFont KestroTheme::roundedDigits(qreal size, QFont::Weight weight)
{
    // Nunito's digits are tabular by default, so the same face keeps numbers from jittering.
    return roundedFont(size, weight);
}

QFont KestroTheme::systemFont(qreal size, QFont::Weight weight)
{
    QFont font(QGuiApplication::font());
    font.setPointSizeF(pointsToQtPoints(size));
    font.setWeight(weight);
    return font;
}

qreal KestroTheme::lineHeight(const QFont& font)
{
    // A handful of fonts, asked for at every paint and measure.
    thread_local SmallCache<QFont, qreal> heights;
    return heights.get(font, [&] { return QFontMetricsF(font).height(); });
}
