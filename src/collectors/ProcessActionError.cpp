/*
 * Builds the two failures of ending a process, where each factory sets the fields of its own kind
 * and leaves the rest at their defaults, and turns a failure into its text.
 */
#include "collectors/ProcessActionError.h"

#include "models/NumberText.h"

ProcessActionError ProcessActionError::protectedProcess(QString name)
{
    ProcessActionError error;
    error.m_kind = Kind::protectedProcess;
    error.m_name = std::move(name);
    return error;
}

ProcessActionError ProcessActionError::failedToSignal(int32_t pid, int32_t errorNumber, QString systemText)
{
    ProcessActionError error;
    error.m_kind = Kind::failedToSignal;
    error.m_pid = pid;
    error.m_errorNumber = errorNumber;
    error.m_systemText = std::move(systemText);
    return error;
}

QString ProcessActionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::protectedProcess:
        return QStringLiteral("出于系统安全保护，不允许终止核心进程 “") + m_name + QStringLiteral("”。");
    case Kind::failedToSignal:
        return QStringLiteral("无法终止进程 (PID ") + NumberText::integer(m_pid) + QStringLiteral(")：")
            + m_systemText;
    }
    // Reached only if m_kind holds no named value, since both cases return.
    return {};
}
