#pragma once

#include <QPainterPath>
#include <QWidget>

class PopoverBubbleRim;

// The body of the dashboard panel: a rounded bubble in the canvas colour that holds the content,
// with a caret above it pointing up at the status item (or, for a panel that opens above its
// item, below it pointing down), drawn on a transparent window. Where
// nothing composites the window is cut to the same outline instead, and painted opaque inside it.
class PopoverBubbleContainer final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal caretWidth = 14;
    static constexpr qreal caretHeight = 7;
    // Around the bubble on the three edges the caret does not take.
    static constexpr qreal padding = 4;
    static constexpr qreal cornerRadius = 20;
    static constexpr qreal rimWidth = 0.75;

    // Takes `content` as its child; the content fills the bubble.
    explicit PopoverBubbleContainer(QWidget* content, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~PopoverBubbleContainer() override;

    QWidget* content() const { return m_content; }

    // The caret's horizontal offset from the bubble's centre, positive to the right.
    qreal caretOffset() const { return m_caretOffset; }
    void setCaretOffset(qreal offset);

    // Whether the caret is on the bubble's bottom edge, pointing down, rather than on its top.
    bool isCaretBelow() const { return m_caretBelow; }
    void setCaretBelow(bool below);

    // Whether the window is cut to the outline (no compositor) rather than see-through outside it.
    bool isShapedToOutline() const { return m_shaped; }
    void setShapedToOutline(bool shaped);

    // In the widget's coordinates, for its current size.
    QRectF bubbleRect() const;
    QRectF caretRect() const;
    QPainterPath bubblePath() const;
    // Bubble and caret together.
    QPainterPath outline() const;
    // Whether `region` lies well inside the bubble, in plain canvas with no edge, rim or caret
    // near it.
    bool liesInPlainInterior(const QRegion& region) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void updateWindowShape();

    QWidget* m_content;
    PopoverBubbleRim* m_rim;
    qreal m_caretOffset = 0;
    bool m_caretBelow = false;
    bool m_shaped = false;
};
