#pragma once

#include <QWidget>

#include "views/theme/PastelTone.h"

class QVBoxLayout;

// The rounded card around one group of controls: a tinted symbol and a title above the
// content, which the caller adds to content().
class PrefsSectionCard final : public QWidget {
    Q_OBJECT

public:
    PrefsSectionCard(const QString& title, const QString& icon, PastelTone tone, QWidget* parent = nullptr);

    QVBoxLayout& content() const { return *m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content;
};
