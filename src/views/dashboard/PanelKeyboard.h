#pragma once

#include <QObject>

class QWidget;

// Gives the dashboard panel the keys that move through and press its controls while it is
// shown: Tab, Shift+Tab, Space, Return and Enter. The panel does not activate the program the
// way a window does, so such a key may be delivered to a window of the program that never takes
// the keyboard (the strip the panel opened from) rather than to the panel; the program's own key
// filter hands it on to the panel's focused control (the panel itself before any has the focus).
// Keys for any other window of the program (an open menu, the preferences window) stay there.
// Main thread only; create after the application object.
class PanelKeyboard final : public QObject {
    Q_OBJECT

public:
    explicit PanelKeyboard(QWidget& panel);
    ~PanelKeyboard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_panel;
};
