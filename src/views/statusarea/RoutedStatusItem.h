#pragma once

#include <QPointer>

#include "menubar/StatusItem.h"

class RoutingStatusBar;
class StatusItemArea;

// A status item as the program sees it, shown by whichever area the routing status bar puts it
// in (the tray or the strip) and moved between them without losing its image, length, tool tip
// or clicks. Until its first image it is in no area.
class RoutedStatusItem final : public StatusItem {
    Q_OBJECT

public:
    RoutedStatusItem(QString autosaveName, RoutingStatusBar& bar);
    ~RoutedStatusItem() override;

    QString autosaveName() const override { return m_autosaveName; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override;
    void setImage(const StatusItemImage& image) override;
    void setToolTip(const QString& text) override;
    bool isDarkMenuBar() const override;
    qreal devicePixelRatio() const override;
    std::vector<qreal> alternativePixelRatios() const override;
    QRect screenRect() const override;

    const StatusItemImage& image() const { return m_image; }
    bool hasImage() const { return !m_image.image.isNull(); }
    StatusItemArea* area() const { return m_area; }
    StatusItem* shown() const { return m_shown; }

    // Shows the item in `area` with `index` of that area's items to its left, taking it out of
    // the area it was in; null takes it out of every area.
    void moveTo(StatusItemArea* area, std::size_t index);

private:
    QString m_autosaveName;
    RoutingStatusBar& m_bar;
    qreal m_length = variableLength;
    StatusItemImage m_image;
    QString m_toolTip;
    StatusItemArea* m_area = nullptr;
    QPointer<StatusItem> m_shown;
};
