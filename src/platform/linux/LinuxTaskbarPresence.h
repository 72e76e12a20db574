#pragma once

#include <QObject>

class QWindow;

// Whether the program's ordinary windows (its main and dialog windows) show in the desktop's
// task bar and pager, kept through the window manager's skip-taskbar and skip-pager states on
// X11. Applies to the windows open now and to every one shown later; the status strip, menus,
// tool tips and tool windows are never in the task bar anyway. Elsewhere than on X11 it does
// nothing. Main thread only; create after the application object.
class LinuxTaskbarPresence final : public QObject {
    Q_OBJECT

public:
    explicit LinuxTaskbarPresence(QObject* parent = nullptr);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWindow& window) const;

    bool m_shown = false;
};
