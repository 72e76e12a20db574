#pragma once

#include <QImage>
#include <QPainter>

#include <optional>

#include "menubar/MenuBarPalette.h"
#include "menubar/StatusItemImage.h"
#include "menubar/StatusItemRenderer.h"

// A status image's canvas: the blank image and the layers put under what a layout draws (the
// contrast shadow and the background capsule), and the tint of template images.
namespace StatusImageCanvas {

// A transparent image `widthPt` points wide, at `pixelRatio` device pixels per point.
QImage blankImage(qreal widthPt, qreal pixelRatio);
void preparePainter(QPainter& painter);
// The contrast shadow, put under what `image` already holds: its ink blurred, in the shadow
// colour, moved down by the offset.
void putContrastShadowUnder(QImage& image, bool isDarkMenuBar);
// Template images carry only alpha; their colour is the menu bar's base colour.
void tintInBase(QImage& image, const QColor& base);
// Drawn after the rest, under it.
void putBackgroundCapsuleUnder(
    QPainter& painter, qreal width, double opacity, const MenuBarPalette& palette, bool isDarkMenuBar);

struct ImageSetup {
    qreal width = 0;
    bool isDarkMenuBar = true;
    qreal pixelRatio = StatusItemRenderer::defaultPixelRatio;
    bool isTemplate = true;
    bool contrastShadow = false;
    std::optional<double> capsuleOpacity {};
};

// `draw` with, under it, the contrast shadow (when asked) and under both the capsule (when
// asked). Drawing the lower layers last keeps everything in one image.
template<typename Draw>
StatusItemImage makeImage(const ImageSetup& setup, const MenuBarPalette& palette, Draw&& draw)
{
    QImage canvas = blankImage(setup.width, setup.pixelRatio);
    {
        QPainter painter(&canvas);
        preparePainter(painter);
        draw(painter);
    }
    if (setup.contrastShadow)
        putContrastShadowUnder(canvas, setup.isDarkMenuBar);
    if (setup.capsuleOpacity) {
        QPainter painter(&canvas);
        preparePainter(painter);
        putBackgroundCapsuleUnder(painter, setup.width, *setup.capsuleOpacity, palette, setup.isDarkMenuBar);
    }
    if (setup.isTemplate)
        tintInBase(canvas, palette.base);
    return StatusItemImage {.image = canvas, .isTemplate = setup.isTemplate, .widthPt = setup.width};
}

} // namespace StatusImageCanvas
