#pragma once

#include "views/preferences/PrefsButton.h"
#include "views/theme/PastelTone.h"

#include <QFont>
#include <optional>

// A tone pill used as a plain button, such as the detail pane's reset-style pill.
class PrefsPillButton final : public PrefsButton {
    Q_OBJECT

public:
    PrefsPillButton(QString text, PastelTone tone, std::optional<QString> icon, qreal fontSize,
        QFont::Weight weight, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString m_text;
    PastelTone m_tone;
    std::optional<QString> m_icon;
    qreal m_fontSize;
    QFont::Weight m_weight;
};
