#pragma once

#include <cstdint>

#include <QString>

// Why a process could not be ended. Its description is the one failure text of the
// collectors that the user sees.
class ProcessActionError {
public:
    enum class Kind { protectedProcess, failedToSignal };

    // The process may never be ended; nothing was sent.
    static ProcessActionError protectedProcess(QString name);
    // The signal could not be delivered; `systemText` is the system's text for `errorNumber`.
    static ProcessActionError failedToSignal(int32_t pid, int32_t errorNumber, QString systemText);

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; } // protectedProcess only
    int32_t pid() const { return m_pid; } // failedToSignal only
    int32_t errorNumber() const { return m_errorNumber; } // failedToSignal only

    QString errorDescription() const;

    bool operator==(const ProcessActionError&) const = default;

private:
    ProcessActionError() = default;

    Kind m_kind = Kind::protectedProcess;
    QString m_name;
    int32_t m_pid = 0;
    int32_t m_errorNumber = 0;
    QString m_systemText;
};
