/*
 * Holds one item's length and image, tells the strip when either changes, and asks it for
 * appearance and position.
 */
#include "views/statusarea/StripStatusItem.h"

#include "views/statusarea/StripStatusBar.h"

StripStatusItem::StripStatusItem(QString autosaveName, StripStatusBar& strip)
    : m_autosaveName(std::move(autosaveName))
    , m_strip(strip)
{
    setObjectName(m_autosaveName);
}

void StripStatusItem::setLength(qreal points)
{
    const bool resized = points != m_length;
    // Stored before the strip is told, since its relayout reads width() back.
    m_length = points;
    if (resized)
        m_strip.itemChanged(*this, true);
}

void StripStatusItem::setImage(const StatusItemImage& image)
{
    // Most samples change nothing on screen; those draw nothing again.
    if (image.widthPt == m_image.widthPt && image.image == m_image.image)
        return;
    // Compared before m_image is overwritten; a new image width causes a relayout even under a
    // fixed length.
    const bool resized = image.widthPt != m_image.widthPt;
    m_image = image;
    m_strip.itemChanged(*this, resized);
}

bool StripStatusItem::isDarkMenuBar() const
{
    return m_strip.isDark();
}

qreal StripStatusItem::devicePixelRatio() const
{
    return m_strip.pixelRatio();
}

QRect StripStatusItem::screenRect() const
{
    return m_strip.screenRectOf(*this);
}

qreal StripStatusItem::width() const
{
    // Zero counts as a fixed length; at -1 a 42-point image takes 42.
    return m_length >= 0 ? m_length : m_image.widthPt;
}
