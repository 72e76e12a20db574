#pragma once

#include <QImage>
#include <QtGlobal>

#include <vector>

// One drawn status-item image. The image is 22 points high at the device-pixel ratio of the
// screen it is shown on (its QImage carries that ratio); a
// template image is drawn entirely in the menu bar's base colour (only its alpha varies), since
// nothing on this desktop tints it afterwards.
struct StatusItemImage {
    QImage image;
    bool isTemplate = true;
    qreal widthPt = 0;
    // The same image drawn at each of the item's alternativePixelRatios(), in their order.
    std::vector<QImage> alternatives {};
};
