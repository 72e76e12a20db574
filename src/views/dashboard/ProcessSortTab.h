#pragma once

// The two tabs of the process list, in their order.
enum class ProcessSortTab {
    cpu,
    memory,
};
