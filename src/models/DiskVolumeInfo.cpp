/*
 * Derives used space and its percentage from a volume's total and available bytes.
 */
#include "models/DiskVolumeInfo.h"

#include <algorithm>

uint64_t DiskVolumeInfo::usedBytes() const
{
    // Unsigned subtraction would wrap: 100 total with 120 available gives 0 here, not a huge
    // number.
    return availableBytes > totalBytes ? 0 : totalBytes - availableBytes;
}

double DiskVolumeInfo::usedPercent() const
{
    if (totalBytes == 0)
        return 0;
    const double percent = static_cast<double>(usedBytes()) / static_cast<double>(totalBytes) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}
