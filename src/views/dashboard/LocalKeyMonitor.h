#pragma once

#include <QObject>

#include <functional>

// Takes one key away from every window of the program while it exists: a press of `key` (with
// any modifiers) never reaches the focused widget nor a shortcut, and `handler` runs for it.
// Other keys pass unchanged. Main thread only; create after the application object.
class LocalKeyMonitor final : public QObject {
    Q_OBJECT

public:
    LocalKeyMonitor(int key, std::function<void()> handler);
    ~LocalKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_key;
    std::function<void()> m_handler;
};
