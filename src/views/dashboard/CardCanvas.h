#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "views/theme/PastelTone.h"
#include "views/theme/ThemeColor.h"

class QPainter;

// The content of a metric card, drawn in one pass by the card's own function: measured at a
// width without a painter, painted with one. The function also names the areas a click acts on
// (a detail toggle). One widget per card keeps a frequently updated card to one paint and its
// layout to plain arithmetic.
class CardCanvas : public QWidget {
    Q_OBJECT

public:
    struct Target {
        QRectF rect;
        std::function<void()> action;
    };
    // Draws at `width` (measures only when `painter` is null) and gives the height it needs;
    // fills `targets` when it is given.
    using Draw = std::function<qreal(QPainter* painter, qreal width, std::vector<Target>* targets)>;

    explicit CardCanvas(Draw draw, QWidget* parent = nullptr);

    // The readings changed: repaint, and ask the frame for room when the height changed.
    void contentChanged();
    // A detail was shown or hidden: the height moves to the new one in an ease-in-out animation
    // of `durationMs`, the content cut to it meanwhile.
    void detailToggled(int durationMs);
    // The ease-in-out timing of the detail toggles, a cubic Bézier through (0.42, 0), (0.58, 1).
    static QEasingCurve easeInOut();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The click areas of the last paint.
    const std::vector<Target>& targets() const { return m_targets; }

    // Helpers of the cards' drawing functions. Texts are set on one line, cut with an ellipsis
    // (in the middle or at the end) to the room they have.
    static qreal textWidth(const QFont& font, const QString& text);
    static qreal lineHeight(const QFont& font);
    static void drawText(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QFont& font,
        const QColor& color, const QString& text, Qt::TextElideMode elide = Qt::ElideRight);
    // A pill at the right end of `row`, vertically centred; gives its left edge.
    static qreal drawPillAtRight(QPainter* painter, const QRectF& row, const QString& text, PastelTone tone,
        qreal fontSize, QFont::Weight weight);
    // The shared stat row look: a dot, the label at the left and the value at the right end.
    static qreal statItemHeight();
    static qreal statItemWidth(const QString& label, const QString& value);
    static void drawStatItem(
        QPainter& painter, const QRectF& rect, const QString& label, const QString& value, const QColor& dot);
    // Items in one row with equal flexible gaps between them, each at its natural width
    // (squeezed equally when the row is too narrow).
    static std::vector<QRectF> spreadRow(const std::vector<qreal>& widths, const QRectF& row);
    // A two-column grid of stat items (row spacing 6); gives its height.
    static qreal drawStatGrid(QPainter* painter, qreal top, qreal width,
        const std::vector<std::pair<QString, QString>>& items, const std::vector<ThemeColor>& dots);

    static constexpr int defaultWidth = 318;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int contentHeight(int width) const;

    Draw m_draw;
    std::vector<Target> m_targets;
    int m_lastHeight = -1;
    // While a detail toggle animates: the height it started from, and its eased progress.
    QVariantAnimation m_heightAnimation;
    int m_fromHeight = 0;
};
