#pragma once

#include <QFont>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

#include "views/theme/PastelTone.h"

// A small rounded label in a tone: an optional symbol and a one-line text in the tone's strong
// colour on the tone's pale fill.
class PastelPill : public QWidget {
    Q_OBJECT

public:
    PastelPill(QString text, PastelTone tone, std::optional<QString> icon, qreal fontSize,
        QFont::Weight weight, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setTone(PastelTone tone);
    void setIcon(const std::optional<QString>& icon);

    QString text() const { return m_text; }
    PastelTone tone() const { return m_tone; }
    std::optional<QString> icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Padding around the content, left and right, then top and bottom.
    static constexpr qreal horizontalPadding = 8.5;
    static constexpr qreal verticalPadding = 3.5;
    // Between the symbol and the text.
    static constexpr qreal spacing = 3;
    static constexpr qreal cornerRadius = 8.5;
    // The symbol is set 1.5 pt smaller than the text.
    static qreal iconSide(qreal fontSize);

    // The pill's size for these contents, in logical pixels.
    static QSizeF sizeFor(
        const QString& text, const std::optional<QString>& icon, qreal fontSize, QFont::Weight weight);
    // Draws the pill with its top-left corner at `topLeft`, in its size from sizeFor().
    static void paint(QPainter& painter, const QPointF& topLeft, const QString& text, PastelTone tone,
        const std::optional<QString>& icon, qreal fontSize, QFont::Weight weight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void contentChanged();

    QString m_text;
    PastelTone m_tone;
    std::optional<QString> m_icon;
    qreal m_fontSize;
    QFont::Weight m_weight;
};
