/*
 * Answers questions about the host and the build, and passes plain text to and from the clipboard,
 * which needs a QGuiApplication.
 */
#include "platform/os/Host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostInfo>
#include <QNetworkInterface>

namespace os {

QString localIP()
{
    QString last;
    const auto addresses = QNetworkInterface::allAddresses();
    // There is no early exit: a later match replaces an earlier one, so the result depends on the
    // order in which Qt lists the addresses.
    for (const QHostAddress& a : addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            last = a.toString();
    return last;
}

QString hostName()
{
    return QHostInfo::localHostName();
}

std::array<int, 4> programVersion()
{
    return {TALLYVO_VERSION_MAJOR, TALLYVO_VERSION_MINOR, TALLYVO_VERSION_PATCH, TALLYVO_VERSION_TWEAK};
}

QString programVersionText()
{
    const auto v = programVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

void setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace os
