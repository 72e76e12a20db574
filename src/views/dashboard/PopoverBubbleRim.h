#pragma once

#include <QWidget>

class PopoverBubbleContainer;

// Drawn over the bubble's content: the bubble's rim, and the caret over the rim where the two
// meet. Covers the whole bubble container and lets every mouse event through to the content
// beneath.
class PopoverBubbleRim final : public QWidget {
    Q_OBJECT

public:
    explicit PopoverBubbleRim(PopoverBubbleContainer& bubble);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PopoverBubbleContainer& m_bubble;
};
