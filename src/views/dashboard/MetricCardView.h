#pragma once

#include "models/DashboardCardKind.h"
#include "views/dashboard/CardCanvas.h"
#include "views/dashboard/MetricCardContainer.h"

#include <QFont>
#include <QPointer>
#include <optional>

class AppSettings;
class MetricsStore;
class PastelPill;

// What every metric card shares: the frame bound to the card's expanded flag in the settings,
// pills in the header, and the content drawn by the card on one canvas. The card follows the
// store and the settings: while it is hidden it only notes that something changed and catches up
// when shown; a collapsed card updates its header alone.
class MetricCardView : public MetricCardContainer {
    Q_OBJECT

public:
    MetricCardView(MetricsStore& store, AppSettings& settings, DashboardCardKind kind, QString title,
        QString icon, PastelTone tone, QWidget* parent = nullptr);

    // Reads the store and the settings again (at once when shown, else when next shown).
    void refresh();
    // The content canvas, or nothing while the card has never been expanded.
    CardCanvas* canvas() const { return m_canvas; }

protected:
    // Sets the header (tone, pills) from the current readings.
    virtual void updateHeader() = 0;
    // Draws the content at `width`; see CardCanvas::Draw.
    virtual qreal drawContent(QPainter* painter, qreal width, std::vector<CardCanvas::Target>* targets) = 0;

    // The last step of every card's constructor: installs the content and reads the readings.
    void finishSetup();
    // A pill appended to the trailing header.
    PastelPill* addPill(PastelTone tone, std::optional<QString> icon, qreal fontSize, QFont::Weight weight);
    // Sets a pill's text and tone and shows it, or hides it when `text` is absent.
    static void showPill(PastelPill* pill, const std::optional<QString>& text, PastelTone tone);

    void showEvent(QShowEvent* event) override;

    MetricsStore& m_store;
    AppSettings& m_settings;

private:
    // The same once the current turn of the event loop is done.
    void refreshLater();
    void apply();

    // Guarded: whoever replaces the frame's content builder deletes the canvas.
    QPointer<CardCanvas> m_canvas;
    bool m_stale = true;
    bool m_refreshQueued = false;
};
