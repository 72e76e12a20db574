#pragma once

#include <QObject>

// The desktop's system tray of the embedding kind (XEmbed): a panel that takes programs' icon
// windows into itself. Asking for it waits on nothing but the display server. Main thread only.
class EmbeddingTray : public QObject {
    Q_OBJECT

public:
    ~EmbeddingTray() override = default;

    // Whether such a tray is there now.
    virtual bool isThere() const = 0;

signals:
    // A tray came, went or took over from another; emitted on the main thread.
    void changed();

protected:
    explicit EmbeddingTray(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};
