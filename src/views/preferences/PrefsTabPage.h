#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

// The content of one preferences tab: its section cards one below the other, 13 pt apart. Each
// control registers how it shows what it edits; refresh() runs them all, so every control shows
// the value held now, whoever changed it. The tabs call refresh() on every change of the objects
// they show. Main thread only.
class PrefsTabPage : public QWidget {
    Q_OBJECT

public:
    explicit PrefsTabPage(QWidget* parent = nullptr);

    // Shows the held values in every control.
    void refresh();

protected:
    QVBoxLayout& stack() const { return *m_stack; }
    // Runs `show` now and on every refresh() while `owner` lives.
    void follow(QObject* owner, std::function<void()> show);

private:
    struct Follower {
        QPointer<QObject> owner;
        std::function<void()> show;
    };

    QVBoxLayout* m_stack;
    std::vector<Follower> m_followers;
    bool m_refreshing = false;
};
