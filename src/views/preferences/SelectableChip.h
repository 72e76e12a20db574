#pragma once

#include "views/preferences/PrefsButton.h"
#include "views/theme/PastelTone.h"

#include <functional>

// One choice of a row of chips: its title in a rounded box, tinted with its tone while
// selected. A click runs the action inside the chips' animation; the caller decides the
// selection. Hugs its text, or with `fullWidth` fills the width offered with the text centred.
class SelectableChip final : public PrefsButton {
    Q_OBJECT

public:
    SelectableChip(QString title, bool isSelected, PastelTone tone, bool fullWidth,
        std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QFont font() const;

    QString m_title;
    PastelTone m_tone;
    bool m_fullWidth;
    std::function<void()> m_action;
};
