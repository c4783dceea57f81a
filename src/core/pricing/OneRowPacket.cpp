/*
 * Writes the XML text of a data packet with one row: the field descriptions go in first as
 * metadata, then a single ROW whose attributes carry the values, matched to the fields by
 * position.
 */
#include "core/pricing/OneRowPacket.h"

#include "platform/text/NumberText.h"

#include <QXmlStreamWriter>

namespace pricing::packet {

QString cut(const QString& text, int width)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested before the next character is counted, so text of exactly `width` characters runs
        // out of the loop and comes back whole.
        if (chars == width)
            return text.left(i);
        // A surrogate pair counts as one character: with width 2, "a", a pair and "b" are cut at
        // index 3, after the pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

QString oneRow(const std::vector<Field>& fields, const std::vector<Value>& values)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    for (const Field& f : fields) {
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), QLatin1String(f.name));
        if (f.text) {
            // Wide text: a Chinese code is kept whole; the width counts bytes of two per character.
            w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("string.uni"));
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.width * 2));
        } else {
            w.writeAttribute(QStringLiteral("fieldtype"), QStringLiteral("r8"));
        }
    }
    w.writeEndElement(); // FIELDS
    w.writeEmptyElement(QStringLiteral("PARAMS"));
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    // The attributes written below still belong to this empty element, so no other element may be
    // started before the loop ends.
    w.writeEmptyElement(QStringLiteral("ROW"));
    w.writeAttribute(QStringLiteral("RowState"), QStringLiteral("4")); // inserted, as a posted new row
    // Stops at the shorter list. A null value matches neither branch and leaves its attribute out,
    // while an empty text is written as an empty attribute.
    for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        const Value& v = values[i];
        if (const QString* s = std::get_if<QString>(&v))
            w.writeAttribute(QLatin1String(fields[i].name), cut(*s, fields[i].width));
        else if (const double* d = std::get_if<double>(&v))
            w.writeAttribute(QLatin1String(fields[i].name), platform::floatToStr(*d));
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return out;
}

} // namespace pricing::packet
