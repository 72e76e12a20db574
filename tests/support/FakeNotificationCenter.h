/*
 * Appends each post to a list in call order, whether or not authorization was requested, so tests
 * can check the two separately.
 */
#pragma once

#include <QString>

#include <vector>

#include "platform/NotificationCenter.h"

// Records what would have been shown.
class FakeNotificationCenter final : public NotificationCenter {
public:
    struct Posted {
        QString identifier;
        QString title;
        QString body;
        // Compares all three texts, so a test can match posted against an expected list.
        bool operator==(const Posted&) const = default;
    };

    void requestAuthorization() override { ++authorizationRequests; }
    void post(const QString& identifier, const QString& title, const QString& body) override
    {
        posted.push_back({identifier, title, body});
    }

    int authorizationRequests = 0;
    std::vector<Posted> posted;
};
