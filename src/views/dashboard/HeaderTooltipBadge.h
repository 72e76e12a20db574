#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

// The small label that names the hovered header button, hanging below the header over the card
// column. It fades and grows in from 96 % (anchored at its top) and back out over 0.12 s, and
// never takes the pointer's events.
class HeaderTooltipBadge : public QWidget {
    Q_OBJECT

public:
    explicit HeaderTooltipBadge(QWidget* parent = nullptr);

    // Shows `text`, or goes away for nothing.
    void setText(const std::optional<QString>& text);
    // The text shown, or nothing while the badge is away (also while it fades out).
    std::optional<QString> text() const;
    // Places the badge so that its right edge is at `right` and its bottom at `bottom`.
    void place(qreal right, qreal bottom);

    // The badge's own box (without the room its shadow needs) for a text.
    static QSizeF badgeSize(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QString m_text;
    bool m_present = false;
    qreal m_right = 0;
    qreal m_bottom = 0;
    // 0 away ... 1 fully in.
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};
