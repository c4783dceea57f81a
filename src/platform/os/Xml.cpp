/*
 * Parses XML text or files into a DOM tree, with platform::Error for what cannot be opened or
 * parsed, and finds child elements by position.
 */
#include "platform/os/Xml.h"

#include "platform/Errors.h"

#include <QFile>

namespace os {

QDomDocument parseXml(const QByteArray& text)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(text, &message, &line, &column))
        throw platform::Error(QStringLiteral("XML error at line %1, column %2: %3").arg(line).arg(column).arg(message));
    return doc;
}

QDomDocument readXmlFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("Cannot open file ") + path);
    return parseXml(f.readAll());
}

// Counts from 0 over elements only, not text or comments; an n past the last child gives a null
// element.
QDomElement childElementAt(const QDomElement& parent, int n)
{
    QDomElement e = parent.firstChildElement();
    for (int i = 0; i < n && !e.isNull(); ++i)
        e = e.nextSiblingElement();
    return e;
}

} // namespace os
