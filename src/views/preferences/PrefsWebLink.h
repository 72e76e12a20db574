#pragma once

#include "views/preferences/PrefsButton.h"

// The product web page in the sidebar's footer: a globe and the address without its scheme,
// in the blue tone; a click runs the caller's action.
class PrefsWebLink final : public PrefsButton {
    Q_OBJECT

public:
    explicit PrefsWebLink(QString label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter) override;

private:
    QString m_label;
};
