#pragma once

#include "models/MenuBarLayoutMode.h"
#include "views/preferences/PrefsButton.h"
#include "views/theme/PastelTone.h"

class AppSettings;

// The option card of one menu-bar layout: a tone badge, the title and a one-line description;
// selected while the settings' layout is this one, and a click chooses it (inside the option
// cards' animation). `settings` must outlive the card.
class LayoutModeCard final : public PrefsButton {
    Q_OBJECT

public:
    LayoutModeCard(AppSettings& settings, MenuBarLayoutMode mode, QString title, QString desc, QString icon,
        PastelTone tone, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    AppSettings& m_settings;
    MenuBarLayoutMode m_mode;
    QString m_title;
    QString m_desc;
    QString m_icon;
    PastelTone m_tone;
};
