#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class DesktopWindows;
class FloatingHUDPanel;
class MetricsStore;
class QScreen;

// Owns the HUD window: made on the first show(), then only shown and hidden, kept where the user
// left it for the rest of the run. Showing and hiding tell the store, which samples more while
// the HUD is visible. Main thread only.
class FloatingHUDController final : public QObject {
    Q_OBJECT

public:
    static constexpr int screenMargin = 20;

    // Makes no window. `store` and `desktops` must outlive the controller.
    FloatingHUDController(MetricsStore& store, DesktopWindows& desktops, QObject* parent = nullptr);
    ~FloatingHUDController() override;

    // Makes the window if there is none, applies the window settings and brings it to the front
    // without activating the program; marks the HUD visible on the store.
    void show();
    // Hides the window if there is one; marks the HUD hidden on the store.
    void hide();
    // hide() while the window is shown, else show().
    void toggle();
    // The opacity and click-through of the settings, onto the window if there is one.
    void applyWindowSettings();

    // The window, once made.
    FloatingHUDPanel* panel() const { return m_panel.get(); }
    bool isPanelVisible() const;

    // Where a window of `size` first opens: `screenMargin` from the top-right corner of the work
    // area, or at the origin when there is no screen.
    static QPoint initialTopLeft(const std::optional<QRect>& workArea, const QSize& size);
    // Where a window dropped at `frame` is kept: unchanged when it lies inside the work areas
    // (also across two of them),
    // otherwise moved the least distance into the work area it overlaps most (or, overlapping
    // none, the nearest one); a window larger than the area keeps its top-left corner in it.
    static QPoint keptInside(const QRect& frame, const QList<QRect>& workAreas);

private:
    void makePanel();
    void applyShape();
    // Brings the window back inside the work areas, where a screen was removed or shrunk or the
    // window was otherwise left outside them.
    void keepOnScreen();
    void followScreen(QScreen* screen);

    MetricsStore& m_store;
    DesktopWindows& m_desktops;
    std::unique_ptr<FloatingHUDPanel> m_panel;
};
