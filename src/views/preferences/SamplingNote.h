#pragma once

#include <QWidget>

#include <memory>

class QTextLayout;

// The performance tab's note on how sampling is organised: a leaf and a text wrapped to the
// width given, its lines 3 pt apart, on the blue tone's pale fill. Its height follows its width.
class SamplingNote final : public QWidget {
    Q_OBJECT

public:
    explicit SamplingNote(QWidget* parent = nullptr);

    static QString text();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text set in lines for a note `width` wide.
    std::unique_ptr<QTextLayout> lines(int width) const;
};
