#pragma once

#include "platform/EmbeddingTray.h"

// An embedding tray as the test sets it; set() tells the listeners.
class FakeEmbeddingTray final : public EmbeddingTray {
public:
    bool isThere() const override { return there; }

    void set(bool isThereNow)
    {
        there = isThereNow;
        emit changed();
    }

    bool there = false;
};
