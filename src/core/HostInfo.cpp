/*
 * Wraps the platform's host queries for the address and the version text, substituting the
 * loopback address for an empty one.
 */
#include "core/HostInfo.h"

#include "platform/os/Host.h"

namespace core {

QString LocalIP()
{
    const QString ip = os::localIP();
    return ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip;
}

QString GetExeVersion()
{
    return os::programVersionText();
}

QString GetVersionText()
{
    return QStringLiteral(" Ver ") + GetExeVersion();
}

} // namespace core
