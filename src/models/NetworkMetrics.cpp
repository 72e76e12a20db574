#include "models/NetworkMetrics.h"

const NetworkMetrics& NetworkMetrics::empty()
{
    // No interface is assumed before the first reading.
    static const NetworkMetrics value {.timestamp = std::chrono::system_clock::now(),
        .activeInterface = QStringLiteral("--"),
        .localIP = QStringLiteral("--")};
    return value;
}
