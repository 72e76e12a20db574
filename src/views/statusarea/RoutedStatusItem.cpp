#include "views/statusarea/RoutedStatusItem.h"

#include "views/statusarea/RoutingStatusBar.h"
#include "views/statusarea/StatusItemArea.h"

#include <QGuiApplication>
#include <QScreen>

RoutedStatusItem::RoutedStatusItem(QString autosaveName, RoutingStatusBar& bar)
    : m_autosaveName(std::move(autosaveName))
    , m_bar(bar)
{
    setObjectName(m_autosaveName);
}

RoutedStatusItem::~RoutedStatusItem()
{
    moveTo(nullptr, 0);
}

void RoutedStatusItem::setLength(qreal points)
{
    m_length = points;
    if (m_shown)
        m_shown->setLength(points);
}

void RoutedStatusItem::setImage(const StatusItemImage& image)
{
    const bool widthChanged = image.widthPt != m_image.widthPt || m_area == nullptr;
    m_image = image;
    // A new width may make the item fit the tray or no longer fit it; a move hands the image on.
    StatusItemArea* before = m_area;
    if (widthChanged)
        m_bar.place(*this);
    if (m_shown && m_area == before)
        m_shown->setImage(image);
}

void RoutedStatusItem::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_shown)
        m_shown->setToolTip(text);
}

bool RoutedStatusItem::isDarkMenuBar() const
{
    // Before its first image the item is in no area; that image is drawn again once it is.
    return m_shown ? m_shown->isDarkMenuBar() : true;
}

qreal RoutedStatusItem::devicePixelRatio() const
{
    if (m_shown)
        return m_shown->devicePixelRatio();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

std::vector<qreal> RoutedStatusItem::alternativePixelRatios() const
{
    return m_shown ? m_shown->alternativePixelRatios() : std::vector<qreal> {};
}

QRect RoutedStatusItem::screenRect() const
{
    return m_shown ? m_shown->screenRect() : QRect();
}

void RoutedStatusItem::moveTo(StatusItemArea* area, std::size_t index)
{
    if (area == m_area)
        return;
    if (m_shown != nullptr && m_area != nullptr)
        m_area->removeItem(m_shown);
    m_shown = nullptr;
    m_area = area;
    if (area == nullptr)
        return;
    StatusItem* shown = area->insertItem(m_autosaveName, index);
    m_shown = shown;
    connect(shown, &StatusItem::clicked, this, &StatusItem::clicked);
    connect(shown, &StatusItem::appearanceChanged, this, &StatusItem::appearanceChanged);
    if (m_length != variableLength)
        shown->setLength(m_length);
    if (!m_toolTip.isEmpty())
        shown->setToolTip(m_toolTip);
    if (!m_image.image.isNull())
        shown->setImage(m_image);
    // Drawn again for the new area's appearance and pixel ratio.
    emit appearanceChanged();
}
