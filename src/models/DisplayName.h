#pragma once

#include <QString>

// Names that come from outside the program (processes, sensors, volumes, interfaces, the
// processor) as they are shown. A bidirectional control in a name reorders what follows it on
// screen, so that one name can pass for another; each becomes U+FFFD instead. Applied once, where
// a name enters a record.
class DisplayName {
public:
    DisplayName() = delete;

    // The controls are U+061C, U+200E, U+200F, U+202A...U+202E and U+2066...U+2069.
    static QString from(QString name);
};
