#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <vector>

#include "menubar/StatusItemImage.h"

// How a status item was clicked.
enum class StatusItemClick {
    left,
    right,
    controlLeft,
};

// One item in the status area: an image with a tool tip, given a length in points. Made and
// owned by a StatusBar; main thread only.
class StatusItem : public QObject {
    Q_OBJECT

public:
    // The length of a new item, before any is set: it follows its image.
    static constexpr qreal variableLength = -1;

    ~StatusItem() override = default;

    // The name under which the item's place is remembered ("Mireval.Primary", ...).
    virtual QString autosaveName() const = 0;

    virtual qreal length() const = 0;
    virtual void setLength(qreal points) = 0;
    virtual void setImage(const StatusItemImage& image) = 0;
    virtual void setToolTip(const QString& text) = 0;

    // Whether the item stands on a dark menu bar, so its image is drawn for one.
    virtual bool isDarkMenuBar() const = 0;
    // Device pixels per point of the screen (or tray slot) the item is shown on, which its image
    // is drawn at.
    virtual qreal devicePixelRatio() const = 0;
    // Further pixel ratios the image is wanted at as well, for a host that picks the size it shows
    // rather than scaling one (StatusItemImage::alternatives); none for most items.
    virtual std::vector<qreal> alternativePixelRatios() const { return {}; }
    // The item's rectangle on the screen in global coordinates, for placing what opens from it;
    // empty when the status area does not tell.
    virtual QRect screenRect() const = 0;

signals:
    void clicked(StatusItemClick click);
    // isDarkMenuBar() or devicePixelRatio() changed: the image is to be drawn again.
    void appearanceChanged();

protected:
    explicit StatusItem(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
