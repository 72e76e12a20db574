#pragma once

#include <QWidget>

// The hairline between the rows of a section card: 1 pt, with 6 pt above and below.
class PrefsRowDivider final : public QWidget {
    Q_OBJECT

public:
    explicit PrefsRowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
