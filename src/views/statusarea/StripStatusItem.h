#pragma once

#include "menubar/StatusItem.h"

class StripStatusBar;

// One item of the program's own status strip; the strip draws it and reports its clicks.
class StripStatusItem final : public StatusItem {
    Q_OBJECT

public:
    StripStatusItem(QString autosaveName, StripStatusBar& strip);

    QString autosaveName() const override { return m_autosaveName; }
    qreal length() const override { return m_length; }
    void setLength(qreal points) override;
    void setImage(const StatusItemImage& image) override;
    void setToolTip(const QString& text) override { m_toolTip = text; }
    bool isDarkMenuBar() const override;
    qreal devicePixelRatio() const override;
    QRect screenRect() const override;

    const StatusItemImage& image() const { return m_image; }
    const QString& toolTip() const { return m_toolTip; }
    // The width the item takes in the strip: its length, or its image's width while variable.
    qreal width() const;

    // The strip reports a click on the item.
    void click(StatusItemClick click) { emit clicked(click); }

private:
    QString m_autosaveName;
    StripStatusBar& m_strip;
    StatusItemImage m_image;
    QString m_toolTip;
    qreal m_length = variableLength;
};
