#pragma once

// The three buttons of the dashboard header, in their order.
enum class HeaderAction {
    expandAll,
    hud,
    preferences,
};
