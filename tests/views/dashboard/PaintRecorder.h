/*
 * Filters a widget's events and appends the bounding rectangle of each paint's region, in the
 * order the paints arrive.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

#include <vector>

// The areas of the widget each paint covered.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    std::vector<QRect> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        // The base filter returns false, so the widget still gets the event and paints.
        return QObject::eventFilter(watched, event);
    }
};
