#pragma once

#include "views/preferences/PrefsButton.h"
#include "views/theme/PastelTone.h"

#include <functional>

// The on/off pill of one optional dashboard card: a tone badge (solid while on), the title and
// a check mark or an empty circle. A click asks for the opposite state through `onChange`,
// inside the chips' animation; the pill shows what setOn() last gave it. As wide as offered.
class CardTogglePill final : public PrefsButton {
    Q_OBJECT

public:
    CardTogglePill(QString title, QString icon, PastelTone tone, bool isOn,
        std::function<void(bool)> onChange, QWidget* parent = nullptr);

    bool isOn() const { return isSelected(); }
    void setOn(bool on) { setSelected(on); }

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString m_title;
    QString m_icon;
    PastelTone m_tone;
    std::function<void(bool)> m_onChange;
};
