#include "core/HostInfo.h"

#include <QHostAddress>
#include <QNetworkInterface>

#ifndef TALLYVO_VERSION
#error "TALLYVO_VERSION must name the build's version"
#endif

namespace core {

QString LocalIP()
{
    QString last;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                last = a.toString();
        }
    }
    return last.isEmpty() ? QStringLiteral("127.0.0.1") : last;
}

QString GetExeVersion()
{
    // The CMake project version has three or four parts; the fourth defaults to 0.
    QStringList parts = QStringLiteral(TALLYVO_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString GetVersionText()
{
    return QStringLiteral(" Ver ") + GetExeVersion();
}

} // namespace core
