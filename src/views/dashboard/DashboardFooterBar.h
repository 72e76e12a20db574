#pragma once

#include <QString>
#include <QWidget>

#include "views/theme/PastelTone.h"

class PlainTextButton;

// The bottom row of the dashboard: the sampling state with its interval in a capsule at the left,
// the pause or resume button and the quit button at the right.
class DashboardFooterBar : public QWidget {
    Q_OBJECT

public:
    explicit DashboardFooterBar(QWidget* parent = nullptr);

    // "监控已暂停" in orange while paused, else "每 %.1fs 实时采样" in green; the pause button
    // reads "恢复" or "暂停".
    void setState(bool paused, double intervalSeconds);

    const QString& statusText() const { return m_statusText; }
    PastelTone statusTone() const { return m_statusTone; }
    PlainTextButton* pauseButton() const { return m_pauseButton; }
    PlainTextButton* quitButton() const { return m_quitButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal horizontalPadding = 15;
    static constexpr qreal verticalPadding = 9;
    static constexpr qreal spacing = 8;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();
    QSizeF capsuleSize() const;
    qreal rowHeight() const;
    QRectF separatorRect() const;

    QString m_statusText;
    PastelTone m_statusTone = PastelTone::green;
    PlainTextButton* m_pauseButton;
    PlainTextButton* m_quitButton;
};
