#pragma once

#include "models/DashboardVisualStyle.h"
#include "views/preferences/PrefsButton.h"
#include "views/theme/PastelTone.h"

class AppSettings;

// The option card of one dashboard card style: its miniature, the title, a one-line description
// and a check mark; selected while the settings' style is this one, and a click chooses it
// (inside the option cards' animation). `settings` must outlive the card.
class VisualStyleCard final : public PrefsButton {
    Q_OBJECT

public:
    VisualStyleCard(AppSettings& settings, DashboardVisualStyle style, QString title, QString desc,
        PastelTone tone, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    AppSettings& m_settings;
    DashboardVisualStyle m_style;
    QString m_title;
    QString m_desc;
    PastelTone m_tone;
};
