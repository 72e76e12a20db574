#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "models/DashboardVisualStyle.h"
#include "views/dashboard/ExpandedBinding.h"
#include "views/theme/PastelTone.h"

// The collapsible frame of every metric card: a header row (tone badge, title, the card's own
// trailing header widgets, a chevron) that toggles the card wherever it is clicked, and under a
// divider the card's content while the card is expanded. The expanded flag is read and written
// only through the binding, so the settings hold it; every change of it, whoever made it, runs
// the expansion spring. The content is built the first time the card opens and is hidden while
// it is closed; a card updates it only while isExpanded() and catches up on expandedChanged(true).
class MetricCardContainer : public QWidget {
    Q_OBJECT

public:
    MetricCardContainer(QString title, QString icon, PastelTone tone, DashboardVisualStyle visualStyle,
        ExpandedBinding isExpanded, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& icon() const { return m_icon; }
    PastelTone tone() const { return m_tone; }
    DashboardVisualStyle visualStyle() const { return m_visualStyle; }
    void setTitle(const QString& title);
    void setIcon(const QString& icon);
    void setTone(PastelTone tone);
    void setVisualStyle(DashboardVisualStyle visualStyle);

    // The row at the right end of the header (spacing 5) that a card fills with its pills.
    QWidget* trailingHeader() const { return m_trailingHeader; }

    // Called once, the first time the card is expanded (at once when it already is); the frame
    // owns what it returns. A new builder replaces the content built by the last one.
    void setContentBuilder(std::function<QWidget*()> builder);
    // The content, or nothing while it has never been built.
    QWidget* content() const { return m_content; }

    // The flag as the frame shows it (the binding's value when last looked at).
    bool isExpanded() const { return m_expanded; }
    // The header row, in the frame's coordinates: the click target.
    QRectF headerRect() const;
    // The title as drawn, cut to the room it has.
    QString displayedTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal horizontalPadding = 10;
    static constexpr qreal verticalPadding = 8.5;
    static constexpr qreal badgeSize = 25;
    static constexpr qreal headerSpacing = 9;
    static constexpr qreal titleSpacerMinimum = 4;
    static constexpr qreal trailingSpacing = 5;
    static constexpr qreal dividerPadding = 7;
    static constexpr qreal cornerRadius = 14;

signals:
    // The flag changed (the animation has just started).
    void expandedChanged(bool expanded);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Looks at the binding and, when the flag changed, animates to it.
    void syncExpanded();
    void setProgress(qreal progress);
    void ensureContent();
    void layoutChildren();
    qreal headerHeight() const;
    qreal contentHeight() const;
    qreal chevronSide() const;
    qreal titleLeft() const;
    qreal titleWidth() const;

    QString m_title;
    QString m_icon;
    PastelTone m_tone;
    DashboardVisualStyle m_visualStyle;
    ExpandedBinding m_binding;
    QWidget* m_trailingHeader;
    QWidget* m_content = nullptr;
    std::function<QWidget*()> m_contentBuilder;
    bool m_expanded = false;
    // 0 collapsed ... 1 expanded; between the two while the spring runs.
    qreal m_progress = 0;
    bool m_pressedInHeader = false;
    QVariantAnimation m_animation;
};
