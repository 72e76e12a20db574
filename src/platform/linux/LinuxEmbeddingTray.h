#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include "platform/EmbeddingTray.h"

// The XEmbed system tray of the program's X screen: the window that owns the screen's
// _NET_SYSTEM_TRAY_S<n> selection. A tray that takes the selection announces itself to every
// client with a MANAGER message on the root window (Qt's connection listens there), and one that
// goes destroys its window, which is watched. Elsewhere than on X11 there is none. Create after
// the application object.
class LinuxEmbeddingTray final : public EmbeddingTray, private QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit LinuxEmbeddingTray(QObject* parent = nullptr);
    ~LinuxEmbeddingTray() override;

    bool isThere() const override { return m_owner != XCB_WINDOW_NONE; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Asks who owns the selection now, watches that window, and tells of a change.
    void readOwner();
    // Has the window's destruction reported; false when it is gone already.
    bool watch(xcb_window_t window);

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
};
