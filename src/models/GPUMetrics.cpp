/*
 * Builds one shared placeholder reading on first use, stamped with that moment.
 */
#include "models/GPUMetrics.h"

const GPUMetrics& GPUMetrics::empty()
{
    static const GPUMetrics value {
        .timestamp = std::chrono::system_clock::now(), .modelName = QStringLiteral("GPU")};
    return value;
}
