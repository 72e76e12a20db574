#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "views/theme/PastelTone.h"

// A rounded square in a tone with a symbol in its middle: pale fill and tone symbol, or, inverted,
// solid tone fill and white symbol.
class PastelIconBadge : public QWidget {
    Q_OBJECT

public:
    PastelIconBadge(
        QString systemName, PastelTone tone, bool inverted, qreal size, QWidget* parent = nullptr);

    void setSystemName(const QString& systemName);
    void setTone(PastelTone tone);
    void setInverted(bool inverted);
    void setSize(qreal size);

    QString systemName() const { return m_systemName; }
    PastelTone tone() const { return m_tone; }
    bool isInverted() const { return m_inverted; }
    qreal side() const { return m_size; }

    QSize sizeHint() const override;

    // The symbol's font size and the corner radius of a badge whose side is `size`.
    static qreal symbolPointSize(qreal size) { return size * 0.44; }
    static qreal cornerRadius(qreal size) { return size * 0.35; }

    // Draws the badge filling `square` (its shorter side, centred).
    static void paint(
        QPainter& painter, const QRectF& square, const QString& systemName, PastelTone tone, bool inverted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    PastelTone m_tone;
    bool m_inverted;
    qreal m_size;
};
