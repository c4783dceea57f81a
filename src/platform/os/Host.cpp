#include "platform/os/Host.h"

#include "platform/os/ProgramFolder.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSaveFile>

namespace os {

QString localIP()
{
    QString last;
    const auto addresses = QNetworkInterface::allAddresses();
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

QString programVersionFile(const QString& program)
{
    return programPath(program + QStringLiteral(".version"));
}

void publishProgramVersion(const QString& program)
{
    const QString path = programVersionFile(program);
    const QByteArray text = programVersionText().toLatin1() + '\n';
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return;
    current.close();
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size())
        f.commit();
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
