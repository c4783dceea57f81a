#pragma once

#include <QDomDocument>
#include <QString>

namespace os {

/// Parses an XML file; throws platform::Error with the parser's message, line and column.
QDomDocument readXmlFile(const QString& path);

/// Parses XML text; throws platform::Error like readXmlFile.
QDomDocument parseXml(const QByteArray& text);

/// The n-th child element (0-based) of an element, or a null element.
QDomElement childElementAt(const QDomElement& parent, int n);

} // namespace os
