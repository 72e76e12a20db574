#include "views/preferences/PrefsTabPage.h"

#include <QVBoxLayout>

PrefsTabPage::PrefsTabPage(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(13);
}

void PrefsTabPage::follow(QObject* owner, std::function<void()> show)
{
    show();
    m_followers.push_back({owner, std::move(show)});
}

void PrefsTabPage::refresh()
{
    // A control's reaction may change a setting again; the outer refresh shows the last state.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Controls of a part of the tab that was rebuilt are gone, or hidden on their way out.
    std::erase_if(m_followers, [](const Follower& f) { return f.owner.isNull(); });
    // A copy: showing may rebuild a part of the tab, which adds followers.
    const std::vector<Follower> followers = m_followers;
    for (const Follower& f : followers) {
        if (!f.owner.isNull())
            f.show();
    }
    m_refreshing = false;
}
