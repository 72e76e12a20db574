#pragma once

#include <QDeadlineTimer>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

#include "platform/GlobalInputMonitor.h"

class LocalKeyMonitor;
class PanelKeyboard;
class PopoverBubbleContainer;
class QPropertyAnimation;
class QWidget;

// The dashboard panel: a frameless window at pop-up level that drops down under a status item
// in a rounded bubble whose caret points at the item. Built once around its content and kept for
// the life of the program; placed anew, faded in and given the keyboard on every show. While it
// is shown a button press in another program outside it, or Escape in any window of the
// program, closes it on a later turn of the event loop, and the keys that move through its
// controls reach it. Knows nothing of metrics or settings.
// Main thread only.
class PopoverPanelController final {
public:
    explicit PopoverPanelController(GlobalInputMonitor& inputMonitor);
    ~PopoverPanelController();

    PopoverPanelController(const PopoverPanelController&) = delete;
    PopoverPanelController& operator=(const PopoverPanelController&) = delete;

    static constexpr int fadeInMilliseconds = 140;

    // The rectangle the panel hangs under (a status item's, in global coordinates), asked again
    // whenever the screens change while the panel is shown, since the item moves with them.
    using Anchor = std::function<QRect()>;

    // Builds the window around `rootView`, which it takes; a second call replaces the window.
    void configure(QWidget* rootView);
    // Places the panel under `anchor`, shows and fades it in and installs the dismiss monitors,
    // also when it is shown already. While it stays shown, a screen that is added, removed,
    // resized or given a new work area places it again by the same rules (without a new fade).
    // Does nothing before configure().
    void show(Anchor anchor);
    // Removes the dismiss monitors and, when the panel is shown, hides it and then calls the
    // after-close callback.
    void close();

    // A click on the status item the panel hangs under: closes the panel when shown, else shows
    // it under `anchor`. A tray host that draws the icon itself reports the click after the press
    // reached the program as a press outside the panel, which closed it already; that report,
    // coming for an anchor the closing press was on, closes nothing more and opens nothing.
    // `beforeShow` runs just before the panel is shown. Tells whether it is shown after.
    bool toggle(Anchor anchor, const std::function<void()>& beforeShow = {});

    bool isShown() const;
    // The band the program's own strip keeps out of the work area at the top, in global
    // coordinates (empty while it keeps none): a panel hung from an icon elsewhere, in the
    // desktop's bar, goes right under that bar and may cover the strip.
    void setOwnBand(std::function<QRect()> band) { m_ownBand = std::move(band); }
    void setOnDidClose(std::function<void()> callback) { m_onDidClose = std::move(callback); }

    // The window, once configured.
    PopoverBubbleContainer* panel() const { return m_panel.get(); }

private:
    // Places the panel under the anchor on the anchor's screen and points the caret at it.
    void place();
    void followScreens();
    void installDismissMonitors();
    void removeDismissMonitors();
    void closeIfPointerOutside(Qt::MouseButton button);
    // Runs `work` on a later turn of the event loop, unless the panel has gone by then.
    void later(std::function<void()> work);

    GlobalInputMonitor& m_inputMonitor;
    std::unique_ptr<PopoverBubbleContainer> m_panel;
    QPropertyAnimation* m_fade = nullptr;
    Anchor m_anchor;
    std::function<QRect()> m_ownBand;
    std::optional<GlobalInputMonitor::Token> m_globalMouseMonitor;
    std::unique_ptr<LocalKeyMonitor> m_localKeyMonitor;
    // Tab, Shift+Tab, Space and Return for the panel's controls while it is shown.
    std::unique_ptr<PanelKeyboard> m_panelKeyboard;
    std::function<void()> m_onDidClose;
    // Where the last left press outside that closed the panel was, until a click is matched with
    // it or a host could no longer be reporting it.
    std::optional<QPoint> m_dismissedAt;
    QDeadlineTimer m_dismissedUntil;
};
