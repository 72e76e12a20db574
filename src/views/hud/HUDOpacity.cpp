/*
 * Clamps a stored opacity, testing finiteness first because std::clamp passes NaN through.
 */
#include "views/hud/HUDOpacity.h"

#include <algorithm>
#include <cmath>

double HUDOpacity::effective(double stored)
{
    if (!std::isfinite(stored))
        return fallback;
    return std::clamp(stored, minimum, maximum);
}
