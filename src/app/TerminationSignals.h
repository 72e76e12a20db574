#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program in order on SIGTERM, SIGINT and SIGHUP: the handler only writes the signal's
// number into a pipe, and the event loop reads it and quits the application the way the status
// menu's quit entry does, so the store stops and the shutdown path runs. SIGPIPE is ignored, so
// a peer that went away shows as a write error instead of ending the program.
// One instance, on the main thread, after the application object.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the three signals their default action back.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void onReadable();

    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
