#pragma once

// A running repeating timer. Destroying the handle cancels the timer; a timer is never
// adjusted, only replaced by a new one.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
};
