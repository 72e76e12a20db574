#include "views/preferences/PrefsRowDivider.h"

#include "views/theme/KestroTheme.h"

#include <QPainter>

PrefsRowDivider::PrefsRowDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(6 + 1 + 6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PrefsRowDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(QRect(0, 6, width(), 1), KestroTheme::dividerColor());
}
