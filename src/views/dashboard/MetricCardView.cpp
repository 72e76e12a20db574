/*
 * Decides when a card reads its data again. Store signals are gathered into one queued apply(),
 * while settings changes and an expansion go through refresh() at once. Both paths mark the card
 * stale first, and a hidden card stops there until showEvent() catches up. A derived constructor
 * must create its pills before it calls finishSetup(), because updateHeader() and drawContent()
 * belong to the derived class.
 */
#include "views/dashboard/MetricCardView.h"

#include "engine/MetricsStore.h"
#include "models/AppSettings.h"
#include "views/dashboard/ExpandedBinding.h"
#include "views/theme/PastelPill.h"

#include <QLayout>

MetricCardView::MetricCardView(MetricsStore& store, AppSettings& settings, DashboardCardKind kind,
    QString title, QString icon, PastelTone tone, QWidget* parent)
    : MetricCardContainer(std::move(title), std::move(icon), tone, settings.visualStyle(),
        ExpandedBinding::isExpandedBinding(settings, kind), parent)
    , m_store(store)
    , m_settings(settings)
{
    // Any published record may touch a card's readings or grades, and a sample publishes them one
    // after another: the card reads them once, after the last.
    connect(&store, &MetricsStore::cpuChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::memoryChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::thermalChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::gpuChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::networkChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::diskChanged, this, &MetricCardView::refreshLater);
    connect(&store, &MetricsStore::batteryChanged, this, &MetricCardView::refreshLater);
    connect(&settings, &AppSettings::changed, this, &MetricCardView::refresh);
    connect(&settings, &AppSettings::visualStyleChanged, this,
        [this](DashboardVisualStyle style) { setVisualStyle(style); });
    // A collapsed card skips its canvas in apply(), so the content has to catch up when it opens.
    connect(this, &MetricCardContainer::expandedChanged, this, [this](bool expanded) {
        if (expanded)
            refresh();
    });
}

void MetricCardView::finishSetup()
{
    // Only once the card is whole: an expanded card draws its content at once.
    setContentBuilder([this] {
        m_canvas = new CardCanvas(
            [this](QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) {
                return drawContent(painter, width, targets);
            });
        return m_canvas;
    });
    // A card that is not visible yet is only marked stale here; its first show then fills the
    // header.
    refresh();
}

void MetricCardView::refresh()
{
    m_stale = true;
    if (isVisible())
        apply();
}

void MetricCardView::refreshLater()
{
    m_stale = true;
    // One queued call serves the whole burst: seven signals in one turn give a single apply().
    if (!isVisible() || m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before apply(), so a change that arrives during it can queue another round.
            // The checks are repeated because the card may have been refreshed or hidden since.
            m_refreshQueued = false;
            if (m_stale && isVisible())
                apply();
        },
        Qt::QueuedConnection);
}

void MetricCardView::showEvent(QShowEvent* event)
{
    // The base class may expand the card here and so refresh it; the stale check then avoids a
    // second apply().
    MetricCardContainer::showEvent(event);
    if (m_stale)
        apply();
}

void MetricCardView::apply()
{
    // Cleared first, so that a change noted while the header updates is not lost.
    m_stale = false;
    updateHeader();
    if (m_canvas && isExpanded())
        m_canvas->contentChanged();
}

PastelPill* MetricCardView::addPill(
    PastelTone tone, std::optional<QString> icon, qreal fontSize, QFont::Weight weight)
{
    auto* pill = new PastelPill(QString(), tone, std::move(icon), fontSize, weight, trailingHeader());
    trailingHeader()->layout()->addWidget(pill);
    // A hidden pill takes no room in the layout, so it stays out of the header until showPill()
    // gives it a text.
    pill->hide();
    return pill;
}

void MetricCardView::showPill(PastelPill* pill, const std::optional<QString>& text, PastelTone tone)
{
    if (!text) {
        pill->hide();
        return;
    }
    pill->setText(*text);
    pill->setTone(tone);
    pill->show();
}
