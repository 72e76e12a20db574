#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "views/dashboard/HeaderAction.h"
#include "views/theme/PastelTone.h"

class HeaderActionButton;

// The top row of the dashboard: the chip name (cut to one line), the sampling pill, and the
// expand-all, HUD and preferences buttons at the right.
class DashboardHeaderBar : public QWidget {
    Q_OBJECT

public:
    explicit DashboardHeaderBar(QWidget* parent = nullptr);

    void setChipName(const QString& chipName);
    // "已暂停" in orange while paused, else "运行 " and the uptime in blue.
    void setSampling(bool paused, const QString& uptimeText);

    const QString& pillText() const { return m_pillText; }
    PastelTone pillTone() const { return m_pillTone; }
    // The chip name as drawn, cut to the room left of the buttons.
    QString displayedChipName() const;

    HeaderActionButton* button(HeaderAction action) const { return m_buttons[static_cast<size_t>(action)]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal leadingPadding = 14;
    static constexpr qreal trailingPadding = 14;
    static constexpr qreal topPadding = 13;
    static constexpr qreal bottomPadding = 9;
    static constexpr qreal spacing = 8;
    static constexpr qreal spacerMinimum = 8;
    static constexpr qreal titleSpacing = 7;
    static constexpr qreal buttonSpacing = 5.5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal rowHeight() const;
    qreal buttonsLeft() const;
    qreal chipNameWidth() const;

    QString m_chipName;
    QString m_pillText;
    PastelTone m_pillTone = PastelTone::blue;
    std::array<HeaderActionButton*, 3> m_buttons {};
};
