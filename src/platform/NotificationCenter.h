#pragma once

#include <QString>

// The desktop's user notifications. Every call returns at once and fails quietly.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Asks for leave to show notifications with sound; the answer is not reported.
    virtual void requestAuthorization() = 0;

    // Shows a notification at once, with the default sound. `body` is plain text and is shown
    // as written.
    virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;
};
