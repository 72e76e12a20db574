#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

// The status images' fonts and what placing their texts needs beyond a text's own layout. Main
// thread only: the fonts are registered on first use and their cap heights are kept.
namespace StatusImageText {

// The bundled rounded family, registered on first use.
const QString& roundedFamily();
// Texts are laid out against a 72-dpi device, so a font's point size is its size in logical
// pixels, the unit of the image geometry.
const QPaintDevice& referenceDevice();
qreal capHeight(const QFont& font);
// Placeholder texts and Chinese sit on their ink rather than on the cap height.
bool centresOnInk(const QString& text);

} // namespace StatusImageText
