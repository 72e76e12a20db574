#pragma once

#include "models/Timestamp.h"

#include <QString>
#include <cstdint>

// One network reading. localIP is a dotted IPv4 address or "--".
struct NetworkMetrics {
    Timestamp timestamp {};
    QString activeInterface {};
    QString localIP {};
    double downloadBytesPerSec = 0;
    double uploadBytesPerSec = 0;
    uint64_t sessionDownloadedBytes = 0;
    uint64_t sessionUploadedBytes = 0;

    bool operator==(const NetworkMetrics&) const = default;

    static const NetworkMetrics& empty();
};
