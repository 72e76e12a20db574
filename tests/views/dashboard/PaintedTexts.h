#pragma once

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Every text a widget and its children paint, with the box each takes in the widget's
// coordinates (its advance, ascent and descent; what a clip would cut is still in it). The widget
// is rendered onto a device whose paint engine keeps the texts and draws nothing else.
class PaintedTexts final : public QPaintDevice {
public:
    struct Text {
        QString text;
        QRectF box;

        friend void PrintTo(const Text& text, std::ostream* out)
        {
            *out << '"' << text.text.toStdString() << "\" at " << text.box.x() << ',' << text.box.y() << ' '
                 << text.box.width() << 'x' << text.box.height();
        }
    };

    explicit PaintedTexts(QWidget& widget)
        : PaintedTexts(widget.size(), widget.logicalDpiX(), widget.logicalDpiY())
    {
        widget.render(this, {}, {}, QWidget::DrawChildren);
    }
    // What `draw` paints on a device of `size` at the primary screen's resolution.
    PaintedTexts(QSize size, const std::function<void(QPainter&)>& draw)
        : PaintedTexts(size, QGuiApplication::primaryScreen()->logicalDotsPerInchX(),
            QGuiApplication::primaryScreen()->logicalDotsPerInchY())
    {
        QPainter painter(this);
        draw(painter);
    }
    ~PaintedTexts() override = default;

    const std::vector<Text>& texts() const { return m_texts; }
    // The texts whose boxes reach left of `left` or right of `right` (by more than a rounding),
    // where a clip or a neighbour would cut them. (An empty box, a control character's, is still
    // somewhere.)
    std::vector<Text> outside(qreal left, qreal right) const
    {
        std::vector<Text> out;
        for (const Text& text : m_texts) {
            if (text.box.left() < left - 0.5 || text.box.right() > right + 0.5)
                out.push_back(text);
        }
        return out;
    }
    // The texts that contain `part`.
    std::vector<Text> containing(const QString& part) const
    {
        std::vector<Text> found;
        for (const Text& text : m_texts) {
            if (text.text.contains(part))
                found.push_back(text);
        }
        return found;
    }

    QPaintEngine* paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * m_dpiX);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * m_dpiY);
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    PaintedTexts(QSize size, qreal dpiX, qreal dpiY)
        : m_size(size)
        , m_dpiX(static_cast<int>(std::lround(dpiX)))
        , m_dpiY(static_cast<int>(std::lround(dpiY)))
        , m_engine(std::make_unique<Engine>(m_texts))
    {
    }

    // Claims every feature, so that the painter hands it each text as it is.
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(std::vector<Text>& texts)
            : QPaintEngine(AllFeatures)
            , m_texts(texts)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& changed) override
        {
            if (changed.state() & DirtyTransform)
                m_transform = changed.transform();
        }
        void drawTextItem(const QPointF& origin, const QTextItem& item) override
        {
            const QRectF box(
                origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            m_texts.push_back({item.text(), m_transform.mapRect(box)});
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        Type type() const override { return User; }

    private:
        std::vector<Text>& m_texts;
        QTransform m_transform;
    };

    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::vector<Text> m_texts;
    std::unique_ptr<Engine> m_engine;
};

// Every text of `painted` lies between `left` and `right`; those that do not are named.
inline void expectTextsBetween(const PaintedTexts& painted, qreal left, qreal right)
{
    EXPECT_FALSE(painted.texts().empty());
    const auto outside = painted.outside(left, right);
    EXPECT_TRUE(outside.empty()) << testing::PrintToString(outside);
}
