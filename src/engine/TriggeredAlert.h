#pragma once

#include <QString>

#include "engine/AlertKind.h"
#include "models/Timestamp.h"

// One alert that fired: what the notification shows and the identifier it is posted under.
struct TriggeredAlert {
    QString id {};
    AlertKind kind = AlertKind::highCPU;
    QString title {};
    QString body {};
    Timestamp timestamp {};

    bool operator==(const TriggeredAlert&) const = default;
};
