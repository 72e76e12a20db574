#pragma once

#include "models/DashboardCardKind.h"

#include <QMetaObject>
#include <functional>

class AppSettings;
class QObject;

// A card's expanded flag as the card frame sees it: read, write, and be told when it changes.
// The frame never keeps the flag itself, so every writer of the flag (the card's header, the
// dashboard's expand-all button, the settings file) shows in the frame alike.
struct ExpandedBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
    // Calls the function, in the receiver's lifetime, whenever the flag may have changed.
    std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> changed)> observe;

    // The flag of `kind` in the settings' expanded cards; writing it stores the settings.
    static ExpandedBinding isExpandedBinding(AppSettings& settings, DashboardCardKind kind);
};
