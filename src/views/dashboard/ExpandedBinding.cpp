/*
 * Ties a card's expanded flag to the settings through three closures that hold a plain pointer to
 * the settings object, which must therefore outlive every copy of the binding.
 */
#include "views/dashboard/ExpandedBinding.h"

#include "models/AppSettings.h"

ExpandedBinding ExpandedBinding::isExpandedBinding(AppSettings& settings, DashboardCardKind kind)
{
    AppSettings* const owner = &settings;
    return {
        .get = [owner, kind] { return owner->expandedCards().contains(kind); },
        .set = [owner, kind](bool expanded) { owner->setCardExpanded(kind, expanded); },
        .observe =
            [owner](QObject* receiver, std::function<void()> changed) {
                // The kind is not checked here, so a change to another card can call the function
                // too. As the connection's context, the receiver ends it when destroyed.
                return QObject::connect(owner, &AppSettings::expandedCardsChanged, receiver,
                    [changed = std::move(changed)] { changed(); });
            },
    };
}
