#pragma once

#include "views/preferences/PrefsButton.h"

// One arrow of the single-icon layout's order cells: a bare chevron that moves its module one
// place; Tab reaches it and Space presses it, as every button of the preferences.
class OrderArrow final : public PrefsButton {
    Q_OBJECT

public:
    // `symbol` is "chevron.left" or "chevron.right"; `name` says what it does for assistive tools.
    OrderArrow(QString symbol, const QString& name, QWidget* parent = nullptr);

protected:
    void paintButton(QPainter& painter) override;

private:
    QString m_symbol;
};
