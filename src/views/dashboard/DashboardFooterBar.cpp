/*
 * Paints a status capsule and a separator itself and places its two child buttons by hand, without
 * a layout object. The sampling state decides the capsule's text and tone and the pause button's
 * caption. Heights come from the fonts and button hints: the tallest item sets the row, and
 * painting and placement both centre on its middle. The separator is painted relative to the quit
 * button, so the buttons have to be placed first.
 */
#include "views/dashboard/DashboardFooterBar.h"

#include "models/NumberText.h"
#include "views/dashboard/PlainTextButton.h"
#include "views/theme/KestroTheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal dotSize = 5.5;
constexpr qreal dotSpacing = 5;
constexpr qreal capsuleHorizontalPadding = 8.5;
constexpr qreal capsuleVerticalPadding = 3.5;

QFont statusFont()
{
    return KestroTheme::roundedDigits(10.5, QFont::Medium);
}

QFont buttonFont()
{
    return KestroTheme::roundedFont(11, QFont::Medium);
}

QFont separatorFont()
{
    return KestroTheme::systemFont(11, QFont::Normal);
}

const QString separator = QStringLiteral("·");

} // namespace

DashboardFooterBar::DashboardFooterBar(QWidget* parent)
    : QWidget(parent)
    , m_pauseButton(
          new PlainTextButton(QStringLiteral("暂停"), buttonFont(), &KestroTheme::textSecondary, this))
    , m_quitButton(
          new PlainTextButton(QStringLiteral("退出"), buttonFont(), &KestroTheme::textSecondary, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DashboardFooterBar::setState(bool paused, double intervalSeconds)
{
    const QString text = paused
        ? QStringLiteral("监控已暂停")
        : QStringLiteral("每 ") + NumberText::fixed(intervalSeconds, 1) + QStringLiteral("s 实时采样");
    const PastelTone tone = paused ? PastelTone::orange : PastelTone::green;
    // Stands before the early return, so the caption follows every call, even one that leaves the
    // capsule as it was.
    m_pauseButton->setText(paused ? QStringLiteral("恢复") : QStringLiteral("暂停"));
    if (text == m_statusText && tone == m_statusTone)
        return;
    m_statusText = text;
    m_statusTone = tone;
    // A repaint is enough here: the hint's width is a constant and the capsule's height comes from
    // the font, so a longer status text changes only what is painted.
    update();
}

QSizeF DashboardFooterBar::capsuleSize() const
{
    const QFontMetricsF metrics(statusFont());
    // Text 80 wide in a font 13 high gives 17 + 5.5 + 5 + 80 = 107.5 by 7 + 13 = 20.
    return {2 * capsuleHorizontalPadding + dotSize + dotSpacing + metrics.horizontalAdvance(m_statusText),
        2 * capsuleVerticalPadding + std::max(dotSize, metrics.height())};
}

qreal DashboardFooterBar::rowHeight() const
{
    return std::max({capsuleSize().height(), static_cast<qreal>(m_pauseButton->sizeHint().height()),
        QFontMetricsF(separatorFont()).height()});
}

QSize DashboardFooterBar::sizeHint() const
{
    return {364, static_cast<int>(std::ceil(2 * verticalPadding + rowHeight()))};
}

QRectF DashboardFooterBar::separatorRect() const
{
    const qreal width = QFontMetricsF(separatorFont()).horizontalAdvance(separator);
    // Uses the button's actual position, already rounded to a whole pixel, so it is right only
    // after layoutButtons has run.
    const qreal right = m_quitButton->x() - spacing;
    return {right - width, verticalPadding, width, rowHeight()};
}

// With no layout installed, a child whose size hint changes reaches its parent only through this
// event. Without handling it, the buttons would keep their old places until the next resize.
bool DashboardFooterBar::event(QEvent* event)
{
    // The pause button's text changed its size.
    if (event->type() == QEvent::LayoutRequest)
        layoutButtons();
    return QWidget::event(event);
}

void DashboardFooterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Works inwards from the right edge. At width 364, with both buttons 30 wide and a separator of 4,
// quit starts at 364 - 15 - 30 = 319 and pause at 319 - 8 - 4 - 8 - 30 = 269.
void DashboardFooterBar::layoutButtons()
{
    const qreal middle = verticalPadding + rowHeight() / 2;
    const QSize quit = m_quitButton->sizeHint();
    const QSize pause = m_pauseButton->sizeHint();
    const qreal quitLeft = width() - horizontalPadding - quit.width();
    m_quitButton->setGeometry(static_cast<int>(std::lround(quitLeft)),
        static_cast<int>(std::lround(middle - quit.height() / 2.0)), quit.width(), quit.height());
    const qreal separatorWidth = QFontMetricsF(separatorFont()).horizontalAdvance(separator);
    const qreal pauseLeft = quitLeft - spacing - separatorWidth - spacing - pause.width();
    m_pauseButton->setGeometry(static_cast<int>(std::lround(pauseLeft)),
        static_cast<int>(std::lround(middle - pause.height() / 2.0)), pause.width(), pause.height());
}

void DashboardFooterBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ToneColors tone = KestroTheme::colors(m_statusTone);
    const qreal middle = verticalPadding + rowHeight() / 2;

    const QSizeF capsule = capsuleSize();
    const QRectF capsuleRect(
        horizontalPadding, middle - capsule.height() / 2, capsule.width(), capsule.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone.pillBg);
    // A radius of half the height makes both ends semicircles.
    painter.drawRoundedRect(capsuleRect, capsule.height() / 2, capsule.height() / 2);
    painter.setBrush(tone.fg);
    const qreal dotLeft = capsuleRect.left() + capsuleHorizontalPadding;
    painter.drawEllipse(QRectF(dotLeft, middle - dotSize / 2, dotSize, dotSize));
    painter.setFont(statusFont());
    painter.setPen(tone.fg);
    // The rectangle is as wide as the whole capsule and so reaches past its right end. Left
    // alignment keeps the text in place, and the surplus keeps it from being clipped.
    painter.drawText(
        QRectF(dotLeft + dotSize + dotSpacing, capsuleRect.top(), capsule.width(), capsule.height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_statusText);

    QColor muted = KestroTheme::textMuted();
    // Scales the theme colour's own alpha instead of replacing it: 0.5 becomes 0.3.
    muted.setAlphaF(muted.alphaF() * 0.6F);
    painter.setFont(separatorFont());
    painter.setPen(muted);
    painter.drawText(separatorRect(), Qt::AlignCenter, separator);
}
