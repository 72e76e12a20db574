#pragma once

#include "views/preferences/PrefsButton.h"

// A small on/off switch tinted with the blue tone; checked is on. Space toggles it while it
// has the focus. Not animated.
class PrefsSwitch final : public PrefsButton {
    Q_OBJECT

public:
    explicit PrefsSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;
    QPainterPath outline() const override;
};
