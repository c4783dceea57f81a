#include "platform/data/Packet.h"
#include "platform/data/PacketFile.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Row.h"
#include "platform/text/Identifiers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <optional>

namespace data {

using platform::Error;

namespace {

// Binary packet: magic, format version, then a QDataStream at a fixed stream version so that
// every program of the system reads what another wrote.
constexpr char kMagic[8] = {'T', 'V', 'C', 'D', 'S', 'P', 'K', 'T'};
constexpr quint32 kFormatVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

std::vector<Storage> layoutOf(const QList<FieldDef>& fields)
{
    std::vector<Storage> out;
    out.reserve(size_t(fields.size()));
    for (const FieldDef& d : fields)
        out.push_back(storageOf(d.kind));
    return out;
}

QString exactDouble(double v)
{
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back exactly
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// --- XML -------------------------------------------------------------------------------------

struct XmlType {
    FieldKind kind;
    const char* type;
    const char* subtype;
};

constexpr XmlType kXmlTypes[] = {
    {FieldKind::WideString, "string.uni", nullptr},
    {FieldKind::String, "string", nullptr},
    {FieldKind::Integer, "i4", nullptr},
    {FieldKind::LargeInt, "i8", nullptr},
    {FieldKind::Float, "r8", nullptr},
    {FieldKind::Memo, "bin.hex", "WideText"},
    {FieldKind::Blob, "bin.hex", "Binary"},
    {FieldKind::DateTime, "dateTime", nullptr},
    {FieldKind::Boolean, "boolean", nullptr},
};

bool nameChar(QChar c, bool first)
{
    if (c.isLetter() || c == '_')
        return true;
    return !first && (c.isDigit() || c == '-' || c == '.');
}

/// Field names become attribute names; characters XML does not allow there are written _xHHHH_.
QString encodeName(const QString& name)
{
    // Most names need no escape: they are shared as they are, not rebuilt a character at a time.
    bool plain = true;
    for (qsizetype i = 0; plain && i < name.size(); ++i)
        plain = nameChar(name[i], i == 0) && !(name[i] == '_' && i + 1 < name.size() && name[i + 1] == 'x');
    if (plain)
        return name;
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool escapeUnderscore = c == '_' && name.mid(i, 2) == QLatin1String("_x");
        if (nameChar(c, i == 0) && !escapeUnderscore)
            out += c;
        else
            out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString decodeName(const QString& name)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        if (name[i] == '_' && i + 6 < name.size() && name[i + 1] == 'x' && name[i + 6] == '_') {
            bool ok = false;
            const ushort u = name.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(u);
                i += 6;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

QString xmlValue(const PackedRow& row, int slot, Storage s)
{
    switch (s) {
    case Storage::Int:
        return QString::number(rowcodec::intValue(row, slot));
    case Storage::Float:
        return exactDouble(rowcodec::floatValue(row, slot));
    case Storage::Bool:
        return rowcodec::value(row, slot, s).toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Storage::DateTime:
        return rowcodec::value(row, slot, s).toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case Storage::Text:
        return QString::fromUtf8(rowcodec::text(row, slot));
    case Storage::Bytes:
        return QString::fromLatin1(rowcodec::value(row, slot, s).toByteArray().toBase64());
    }
    return {};
}

QVariant fromXmlValue(const QString& text, FieldKind kind)
{
    switch (storageOf(kind)) {
    case Storage::Int: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            throw Error(QStringLiteral("Invalid XML data packet: '%1' is not an integer").arg(text));
        return v;
    }
    case Storage::Float: {
        const QByteArray b = text.toLatin1();
        double v = 0;
        const auto r = std::from_chars(b.constData(), b.constData() + b.size(), v);
        if (r.ec != std::errc())
            throw Error(QStringLiteral("Invalid XML data packet: '%1' is not a number").arg(text));
        return v;
    }
    case Storage::Bool:
        return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case Storage::DateTime: {
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(text, Qt::ISODate);
        return dt;
    }
    case Storage::Text:
        return text;
    case Storage::Bytes:
        return QByteArray::fromBase64(text.toLatin1());
    }
    return {};
}

QString dumpText(const QString& s)
{
    QString out = QStringLiteral("'");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += c;
        }
    }
    return out + '\'';
}

// A row of values as the fields store them; values past the fields are ignored.
PackedRow packValues(const QList<FieldDef>& fields, const QVariantList& values)
{
    std::vector<QVariant> v(size_t(fields.size()));
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        const QVariant& x = values[i];
        if (x.isNull())
            continue;
        switch (storageOf(fields[i].kind)) {
        case Storage::Int:
            v[i] = x.toLongLong();
            break;
        case Storage::Float:
            v[i] = x.toDouble();
            break;
        case Storage::Bool:
            v[i] = x.toBool();
            break;
        case Storage::DateTime:
            v[i] = x.toDateTime();
            break;
        case Storage::Text:
            v[i] = x.toString();
            break;
        case Storage::Bytes:
            v[i] = x.toByteArray();
            break;
        }
    }
    return rowcodec::pack(layoutOf(fields), v.data());
}

} // namespace

int DataPacket::indexOf(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (platform::sameText(m_fields[i].name, name))
            return i;
    return -1;
}

bool DataPacket::isNull(int row, int field) const
{
    return rowcodec::isNull(m_rows.at(size_t(row)), field);
}

QVariant DataPacket::value(int row, int field) const
{
    return rowcodec::value(m_rows.at(size_t(row)), field, storageOf(m_fields.at(field).kind));
}

void DataPacket::addField(const FieldDef& def)
{
    if (!m_rows.empty())
        throw Error(QStringLiteral("Fields must be defined before rows"));
    m_fields.append(def);
}

void DataPacket::addRow(const QVariantList& values)
{
    m_rows.push_back(packValues(m_fields, values));
}

namespace {

// Appends text as an XML attribute value in UTF-8, escaped as QXmlStreamWriter escapes it. False
// for a character whose handling is the writer's own business (controls, surrogates, non-characters).
bool appendAttributeText(QByteArray& out, QStringView text)
{
    // Written into room made once (an escape takes at most six bytes per UTF-16 unit), rather
    // than by one append per character: the packets of the price look-ups are built per line.
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size());
    char* d = out.data() + start;
    const auto put = [&d](const char* s) {
        while (*s)
            *d++ = *s++;
    };
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            switch (c) {
            case u'<':
                put("&lt;");
                break;
            case u'>':
                put("&gt;");
                break;
            case u'&':
                put("&amp;");
                break;
            case u'"':
                put("&quot;");
                break;
            case u'\t':
                put("&#9;");
                break;
            case u'\n':
                put("&#10;");
                break;
            case u'\r':
                put("&#13;");
                break;
            default:
                if (c < 0x20) {
                    out.resize(start);
                    return false;
                }
                *d++ = char(c);
            }
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE) {
            out.resize(start);
            return false;
        } else {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(d - out.constData());
    return true;
}

// The packet up to its rows: declaration, root and fields; `attrs` gets each field's attribute
// as a row writes it (' NAME="'). False when a name needs the stream writer.
bool appendXmlHead(QByteArray& out, const QList<FieldDef>& fields, QByteArrayList& attrs)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
           "<METADATA><FIELDS>";
    bool plain = true;
    for (const FieldDef& d : fields) {
        const XmlType* t = std::find_if(std::begin(kXmlTypes), std::end(kXmlTypes),
                                        [&](const XmlType& x) { return x.kind == d.kind; });
        QByteArray attr = " ";
        plain = appendAttributeText(attr, encodeName(d.name)) && plain;
        attr += "=\"";
        out += "<FIELD attrname=\"";
        out += QByteArrayView(attr).sliced(1, attr.size() - 3);
        attrs << attr;
        out += "\" fieldtype=\"";
        out += t->type;
        if (t->subtype) {
            out += "\" SUBTYPE=\"";
            out += t->subtype;
        }
        if (d.kind == FieldKind::WideString || d.kind == FieldKind::String) {
            out += "\" WIDTH=\"";
            out += QByteArray::number(d.size);
        }
        if (d.required)
            out += "\" required=\"true";
        out += "\"/>";
    }
    out += "</FIELDS></METADATA>";
    return plain;
}

// One row element; NULL is an absent attribute. False when a value needs the stream writer.
bool appendXmlRow(QByteArray& out, const PackedRow& row, const QByteArrayList& attrs,
                  const std::vector<Storage>& layout)
{
    out += "<ROW";
    for (int i = 0; i < attrs.size(); ++i) {
        if (rowcodec::isNull(row, i))
            continue;
        out += attrs[i];
        if (!appendAttributeText(out, xmlValue(row, i, layout[size_t(i)])))
            return false;
        out += '"';
    }
    out += "/>";
    return true;
}

constexpr char kXmlEnd[] = "</DATAPACKET>\n";

} // namespace

QByteArray DataPacket::toXml() const
{
    // Written directly: the stream writer's cost per piece outweighed a one-row packet's content.
    // Text it would treat specially sends the whole packet through the writer instead.
    QByteArray out;
    out.reserve(160 + 64 * qsizetype(m_fields.size()) * qsizetype(1 + m_rows.size()));
    QByteArrayList attrs;
    bool plain = appendXmlHead(out, m_fields, attrs);
    if (m_rows.empty()) {
        out += "<ROWDATA/>";
    } else {
        out += "<ROWDATA>";
        const std::vector<Storage> layout = layoutOf(m_fields);
        for (const PackedRow& row : m_rows)
            if (!(plain = plain && appendXmlRow(out, row, attrs, layout)))
                break;
        out += "</ROWDATA>";
    }
    out += kXmlEnd;
    return plain ? out : toXmlByWriter();
}

RowPacket::RowPacket(const QList<FieldDef>& fields) : m_layout(layoutOf(fields))
{
    for (const FieldDef& d : fields)
        m_shape.addField(d);
    m_plain = appendXmlHead(m_head, fields, m_attrs);
    m_head += "<ROWDATA>";
    m_direct = std::all_of(m_layout.begin(), m_layout.end(),
                           [](Storage s) { return s == Storage::Text || s == Storage::Float; });
}

// Text and numbers are written from the values as given, the way a packed row would give them;
// other kinds go through a packed row.
bool RowPacket::appendDirect(QByteArray& out, const QVariantList& values) const
{
    out += "<ROW";
    for (int i = 0; i < m_attrs.size() && i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            continue;
        out += m_attrs[i];
        if (m_layout[size_t(i)] == Storage::Float) {
            char buf[40];
            const auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble());
            out.append(buf, r.ptr - buf);
        } else if (!appendAttributeText(out, v.toString())) {
            return false;
        }
        out += '"';
    }
    out += "/>";
    return true;
}

QByteArray RowPacket::toXml(const QVariantList& values) const
{
    if (m_plain) {
        QByteArray out;
        out.reserve(m_head.size() + 40 * qsizetype(m_attrs.size()) + 32);
        out += m_head;
        const bool written = m_direct ? appendDirect(out, values)
                                      : appendXmlRow(out, packValues(m_shape.m_fields, values), m_attrs, m_layout);
        if (written) {
            out += "</ROWDATA>";
            out += kXmlEnd;
            return out;
        }
    }
    DataPacket packet = m_shape;
    packet.addRow(values);
    return packet.toXml();
}

QByteArray DataPacket::toXmlByWriter() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("DATAPACKET"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    w.writeStartElement(QStringLiteral("METADATA"));
    w.writeStartElement(QStringLiteral("FIELDS"));
    QStringList attrNames;
    for (const FieldDef& d : m_fields) {
        const XmlType* t = std::find_if(std::begin(kXmlTypes), std::end(kXmlTypes),
                                        [&](const XmlType& x) { return x.kind == d.kind; });
        attrNames << encodeName(d.name);
        w.writeEmptyElement(QStringLiteral("FIELD"));
        w.writeAttribute(QStringLiteral("attrname"), attrNames.last());
        w.writeAttribute(QStringLiteral("fieldtype"), QLatin1String(t->type));
        if (t->subtype)
            w.writeAttribute(QStringLiteral("SUBTYPE"), QLatin1String(t->subtype));
        if (d.kind == FieldKind::WideString || d.kind == FieldKind::String)
            w.writeAttribute(QStringLiteral("WIDTH"), QString::number(d.size));
        if (d.required)
            w.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    w.writeEndElement(); // FIELDS
    w.writeEndElement(); // METADATA
    w.writeStartElement(QStringLiteral("ROWDATA"));
    const std::vector<Storage> layout = layoutOf(m_fields);
    for (const PackedRow& row : m_rows) {
        w.writeEmptyElement(QStringLiteral("ROW"));
        for (int i = 0; i < m_fields.size(); ++i)
            if (!rowcodec::isNull(row, i)) // NULL is an absent attribute
                w.writeAttribute(attrNames[i], xmlValue(row, i, layout[i]));
    }
    w.writeEndElement(); // ROWDATA
    w.writeEndElement(); // DATAPACKET
    w.writeEndDocument();
    return out;
}

DataPacket DataPacket::fromXml(const QByteArray& xml, int maxRows)
{
    DataPacket p;
    QXmlStreamReader r(xml);
    bool seenPacket = false;
    QHash<QString, int> byAttr;
    std::vector<Storage> layout;
    std::vector<QVariant> values;
    RowArena arena;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (name == QLatin1String("DATAPACKET")) {
            seenPacket = true;
        } else if (name == QLatin1String("FIELD")) {
            FieldDef d;
            const QString attr = a.value(QLatin1String("attrname")).toString();
            d.name = decodeName(attr);
            const QStringView type = a.value(QLatin1String("fieldtype"));
            const QStringView subtype = a.value(QLatin1String("SUBTYPE"));
            const XmlType* t = std::find_if(std::begin(kXmlTypes), std::end(kXmlTypes), [&](const XmlType& x) {
                return type == QLatin1String(x.type) && (!x.subtype || subtype == QLatin1String(x.subtype));
            });
            if (t == std::end(kXmlTypes))
                throw Error(QStringLiteral("Invalid XML data packet: unknown field type '%1'").arg(type));
            d.kind = t->kind;
            d.size = a.value(QLatin1String("WIDTH")).toInt();
            d.required = a.value(QLatin1String("required")) == QLatin1String("true");
            byAttr.insert(attr, int(p.m_fields.size()));
            p.m_fields.append(d);
        } else if (name == QLatin1String("ROW")) {
            if (p.m_rows.size() >= size_t(maxRows))
                throw TooManyRows(QStringLiteral("Data packet of more than %1 rows").arg(maxRows));
            if (layout.empty())
                layout = layoutOf(p.m_fields);
            values.assign(layout.size(), QVariant());
            for (const QXmlStreamAttribute& at : a) {
                const int i = byAttr.value(at.name().toString(), -1);
                if (i >= 0)
                    values[i] = fromXmlValue(at.value().toString(), p.m_fields[i].kind);
            }
            RowBuilder b{int(layout.size())};
            for (size_t i = 0; i < layout.size(); ++i)
                b.value(values[i], layout[i]);
            p.m_rows.push_back(b.take(&arena));
        }
    }
    if (r.hasError() || !seenPacket)
        throw Error(QStringLiteral("Invalid XML data packet: %1")
                        .arg(r.hasError() ? r.errorString() : QStringLiteral("no DATAPACKET")));
    return p;
}

// --- binary ----------------------------------------------------------------------------------
//
// The bytes are those of a QDataStream at kStreamVersion (big-endian, texts as UTF-16 with a byte
// count, 0xFFFFFFFF for a null text), written and read here directly between the packed rows and
// the file: a report's rows pass through once, without a QVariant, a growing buffer or a copy of the
// whole file.

namespace {

constexpr quint32 kNullLength = 0xFFFFFFFF;

/// Big-endian output through a fixed buffer handed to the device whenever it fills; without a
/// device the buffer itself grows and is the result.
class BinaryOut {
  public:
    explicit BinaryOut(QIODevice* device) : m_device(device) { m_buf.resize(device ? kChunk : 4096); }

    char* room(size_t n)
    {
        if (m_used + n > m_buf.size()) {
            if (m_device)
                drain();
            if (m_used + n > m_buf.size())
                m_buf.resize(std::max(m_buf.size() * 2, m_used + n));
        }
        char* p = m_buf.data() + m_used;
        m_used += n;
        return p;
    }
    void u8(quint8 v) { *room(1) = char(v); }
    void u32(quint32 v) { qToBigEndian(v, room(4)); }
    void u64(quint64 v) { qToBigEndian(v, room(8)); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    void string(const QString& s)
    {
        if (s.isNull()) {
            u32(kNullLength);
            return;
        }
        utf16(QStringView(s));
    }
    void utf16(QStringView s)
    {
        u32(quint32(s.size() * 2));
        char* p = room(size_t(s.size()) * 2);
        qToBigEndian<quint16>(s.utf16(), s.size(), p);
    }
    /// Stored UTF-8 as the UTF-16 a QString would write; ASCII, the most of it, without a QString.
    void utf8AsUtf16(QByteArrayView v)
    {
        const auto* in = reinterpret_cast<const uchar*>(v.data());
        const qsizetype n = v.size();
        qsizetype i = 0;
        while (i < n && in[i] < 0x80)
            ++i;
        if (i < n) {
            utf16(QString::fromUtf8(v));
            return;
        }
        u32(quint32(n * 2));
        auto* p = reinterpret_cast<uchar*>(room(size_t(n) * 2));
        for (qsizetype k = 0; k < n; ++k) {
            p[2 * k] = 0;
            p[2 * k + 1] = in[k];
        }
    }
    void bytes(QByteArrayView v)
    {
        u32(quint32(v.size()));
        std::memcpy(room(size_t(v.size())), v.data(), size_t(v.size()));
    }
    void drain()
    {
        if (m_used && m_device->write(m_buf.data(), qint64(m_used)) != qint64(m_used))
            throw Error(QStringLiteral("Cannot write data packet: %1").arg(m_device->errorString()));
        m_used = 0;
    }
    QByteArray result() const { return QByteArray(m_buf.data(), qsizetype(m_used)); }

  private:
    static constexpr size_t kChunk = 1 << 20;
    QIODevice* m_device;
    std::vector<char> m_buf;
    size_t m_used = 0;
};

void writeHead(const QList<FieldDef>& fields, size_t rowCount, BinaryOut& out)
{
    std::memcpy(out.room(sizeof kMagic), kMagic, sizeof kMagic);
    out.u32(kFormatVersion);
    out.u32(quint32(fields.size()));
    for (const FieldDef& d : fields) {
        out.string(d.name);
        out.u8(quint8(d.kind));
        out.u32(quint32(qint32(d.size)));
        out.u8(d.required ? 1 : 0);
    }
    out.u32(quint32(rowCount));
}

void writeRow(const PackedRow& row, const std::vector<Storage>& layout, BinaryOut& out)
{
    for (int i = 0; i < int(layout.size()); ++i) {
        if (rowcodec::isNull(row, i)) {
            out.u8(1);
            continue;
        }
        out.u8(0);
        switch (layout[i]) {
        case Storage::Int:
        case Storage::DateTime: // stored as the packet holds it: julian day * 86400000 + msecs
            out.u64(quint64(rowcodec::intValue(row, i)));
            break;
        case Storage::Float:
            out.f64(rowcodec::floatValue(row, i));
            break;
        case Storage::Bool:
            out.u8(rowcodec::value(row, i, Storage::Bool).toBool() ? 1 : 0);
            break;
        case Storage::Text:
            out.utf8AsUtf16(rowcodec::text(row, i));
            break;
        case Storage::Bytes:
            out.bytes(rowcodec::text(row, i));
            break;
        }
    }
}

void writeRows(const QList<FieldDef>& fields, const std::vector<PackedRow>& rows, BinaryOut& out)
{
    writeHead(fields, rows.size(), out);
    const std::vector<Storage> layout = layoutOf(fields);
    for (const PackedRow& row : rows)
        writeRow(row, layout, out);
}

/// Four big-endian UTF-16 units that are all ASCII.
inline bool asciiQuad(const uchar* units)
{
    quint64 w;
    std::memcpy(&w, units, 8);
    return (w & qToLittleEndian(quint64(0x80FF80FF80FF80FFULL))) == 0;
}

inline char32_t unitAt(const uchar* units, size_t i)
{
    return char32_t(units[2 * i] << 8 | units[2 * i + 1]);
}

/// The UTF-8 length of `count` big-endian UTF-16 units, as utf8FromUtf16BigEndian writes them.
size_t utf8Length(const uchar* units, size_t count)
{
    size_t i = 0, length = 0;
    while (i < count) {
        if (count - i >= 4 && asciiQuad(units + 2 * i)) {
            i += 4;
            length += 4;
            continue;
        }
        const char32_t c = unitAt(units, i++);
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(c) && i < count && QChar::isLowSurrogate(unitAt(units, i))) {
            ++i;
            length += 4;
        } else {
            length += 3; // a surrogate without its pair becomes U+FFFD
        }
    }
    return length;
}

/// `count` big-endian UTF-16 units as UTF-8, as RowBuilder::text() stores a text: a surrogate
/// without its pair becomes U+FFFD. The bytes written.
size_t utf8FromUtf16BigEndian(const uchar* units, size_t count, char* out)
{
    auto* o = reinterpret_cast<uchar*>(out);
    size_t i = 0;
    while (i < count) {
        // Codes, numbers and dates are mostly ASCII: four units at a time while they are.
        if (count - i >= 4 && asciiQuad(units + 2 * i)) {
            o[0] = units[2 * i + 1];
            o[1] = units[2 * i + 3];
            o[2] = units[2 * i + 5];
            o[3] = units[2 * i + 7];
            o += 4;
            i += 4;
            continue;
        }
        char32_t c = unitAt(units, i++);
        if (c < 0x80) {
            *o++ = uchar(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i < count && QChar::isLowSurrogate(unitAt(units, i)))
            c = QChar::surrogateToUcs4(char16_t(c), char16_t(unitAt(units, i++)));
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            *o++ = uchar(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = uchar(0xE0 | (c >> 12));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = uchar(0xF0 | (c >> 18));
            *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = uchar(0x80 | (c & 0x3F));
    }
    return size_t(o - reinterpret_cast<uchar*>(out));
}

/// Reads a binary packet from memory: its fields at once, its rows a slice at a time. The bytes may
/// come a window at a time (moveTo): a row not whole in the window is left for the next. Every count
/// is checked against the packet's bytes before anything is built on it.
class BinaryPacketParser {
  public:
    /// `size` bytes at `data`, of a packet of `total` bytes (the fields must lie in the window).
    BinaryPacketParser(const uchar* data, qint64 size, qint64 total, int maxRows)
        : m_p(data), m_end(data + size), m_maxRows(maxRows)
    {
        if (size < qint64(sizeof kMagic) || std::memcmp(data, kMagic, sizeof kMagic) != 0)
            throw Error(QStringLiteral("Not a data packet"));
        m_p += sizeof kMagic;
        const quint32 version = u32();
        if (version != kFormatVersion)
            throw Error(QStringLiteral("Unsupported data packet version %1").arg(version));
        const quint32 fieldCount = u32();
        // A field takes at least its name's length, kind, size and flag, and a row a null flag per field.
        const quint64 after = quint64(total - (m_p - data));
        if (quint64(fieldCount) * 10 > after)
            throw Error(
                QStringLiteral("Invalid data packet: %1 fields declared in %2 bytes").arg(fieldCount).arg(after));
        for (quint32 i = 0; i < fieldCount; ++i) {
            FieldDef d;
            d.name = string();
            const quint8 kind = u8();
            d.size = qint32(u32());
            d.required = u8() != 0;
            if (kind > quint8(FieldKind::Boolean))
                throw Error(QStringLiteral("Invalid data packet: unknown field kind %1").arg(kind));
            d.kind = FieldKind(kind);
            m_fields.append(d);
        }
        const quint32 rows = u32();
        m_fieldCount = fieldCount;
        m_declared = 0;
        growTo(rows, quint64(total - (m_p - data)));
        m_layout = layoutOf(m_fields);
    }

    const QList<FieldDef>& fields() const { return m_fields; }
    int declaredRows() const { return m_declared; }
    bool atEnd() const { return m_rowsLeft == 0; }
    /// The next row lies past the window: read() gives no more until moveTo() widens it.
    bool wantsBytes() const { return m_wantsBytes; }
    /// Where the rows not yet read start in the window.
    const uchar* position() const { return m_p; }
    /// The window now at `data`: its first byte is the one position() pointed to.
    void moveTo(const uchar* data, qint64 size)
    {
        m_p = data;
        m_end = data + size;
        m_wantsBytes = false;
    }
    /// The packet now declares `rows` in all, with `bytesLeft` of it after position(); counts are
    /// checked as at the start.
    void growTo(quint32 rows, quint64 bytesLeft)
    {
        const quint32 left = rows - quint32(m_declared) + m_rowsLeft;
        if (left > 0 && (m_fieldCount == 0 || quint64(left) * m_fieldCount > bytesLeft))
            throw Error(QStringLiteral("Invalid data packet: %1 rows of %2 fields declared in %3 bytes")
                            .arg(left)
                            .arg(m_fieldCount)
                            .arg(bytesLeft));
        if (rows > quint32(m_maxRows))
            throw TooManyRows(QStringLiteral("Data packet of %1 rows, more than %2").arg(rows).arg(m_maxRows));
        m_rowsLeft = left;
        m_declared = int(rows);
    }

    /// Appends up to `count` rows to `rows`; the number appended. Stops early at a row that is not
    /// whole in the window (wantsBytes()).
    int read(std::vector<PackedRow>& rows, int count)
    {
        int done = 0;
        for (; done < count && m_rowsLeft > 0; ++done, --m_rowsLeft) {
            size_t size = 0;
            if (!measureRow(m_p, size)) {
                m_wantsBytes = true;
                break;
            }
            PackedRow row;
            m_p = buildRow(m_p, size, row);
            rows.push_back(std::move(row));
        }
        return done;
    }

  private:
    /// Walks the row at `p`, checking every length against the window, and sizes its packed form;
    /// false when the row goes past the window.
    bool measureRow(const uchar* p, size_t& size) const
    {
        size = 0;
        const uchar* q = p;
        const auto has = [this, &q](quint64 n) { return n <= quint64(m_end - q); };
        for (const Storage s : m_layout) {
            if (!has(1))
                return false;
            if (*q++)
                continue;
            switch (s) {
            case Storage::Int:
            case Storage::DateTime:
            case Storage::Float:
                if (!has(8))
                    return false;
                q += 8;
                size += 8;
                break;
            case Storage::Bool:
                if (!has(1))
                    return false;
                q += 1;
                size += 1;
                break;
            case Storage::Text:
            case Storage::Bytes: {
                if (!has(4))
                    return false;
                const quint32 n = qFromBigEndian<quint32>(q);
                q += 4;
                if (n == kNullLength)
                    break;
                if (s == Storage::Text && n % 2)
                    throw Error(QStringLiteral("Invalid data packet: truncated"));
                if (!has(n))
                    return false;
                size += s == Storage::Text ? utf8Length(q, n / 2) : size_t(n);
                q += n;
                break;
            }
            }
        }
        return true;
    }

    /// The row at `p`, measured at `size`, packed straight into the arena as RowBuilder lays it out;
    /// where the row ends. Each value is written once, in place, without a check or a copy.
    const uchar* buildRow(const uchar* p, size_t size, PackedRow& row)
    {
        const size_t slotCount = m_layout.size();
        const bool narrow = 1 + 2 * (slotCount + 1) + size < 0x8000;
        const size_t header = 1 + (narrow ? 2 : 4) * (slotCount + 1);
        if (header + size > 0x7fffffff)
            throw Error(QStringLiteral("Invalid data packet: a row of %1 bytes").arg(header + size));
        char* const out = m_arena.allocate(quint32(header + size), row);
        out[0] = narrow ? 0 : 1;
        size_t used = header;
        // The offset of each value from the row's start, the top bit marking NULL.
        const auto mark = [&](size_t slot, bool isNull) {
            if (narrow) {
                const auto x = quint16(used | (isNull ? 0x8000u : 0u));
                std::memcpy(out + 1 + 2 * slot, &x, 2);
            } else {
                const auto x = quint32(used | (isNull ? 0x80000000u : 0u));
                std::memcpy(out + 1 + 4 * slot, &x, 4);
            }
        };
        for (size_t i = 0; i < slotCount; ++i) {
            const bool isNull = *p++ != 0;
            mark(i, isNull);
            if (isNull)
                continue;
            switch (m_layout[i]) {
            case Storage::Int:
            case Storage::DateTime: // stored as the packet holds it: julian day * 86400000 + msecs
            case Storage::Float: {
                const quint64 v = qFromBigEndian<quint64>(p);
                std::memcpy(out + used, &v, 8);
                p += 8;
                used += 8;
                break;
            }
            case Storage::Bool:
                out[used++] = *p++ != 0 ? 1 : 0;
                break;
            case Storage::Text: {
                // A null text reads as empty, as a QString read into a field does.
                const quint32 n = qFromBigEndian<quint32>(p);
                p += 4;
                if (n == kNullLength)
                    break;
                used += utf8FromUtf16BigEndian(p, n / 2, out + used);
                p += n;
                break;
            }
            case Storage::Bytes: {
                const quint32 n = qFromBigEndian<quint32>(p);
                p += 4;
                if (n == kNullLength)
                    break;
                std::memcpy(out + used, p, n);
                p += n;
                used += n;
                break;
            }
            }
        }
        mark(slotCount, false);
        return p;
    }

    void need(quint64 n) const
    {
        if (n > quint64(m_end - m_p))
            throw Error(QStringLiteral("Invalid data packet: truncated"));
    }
    quint8 u8()
    {
        need(1);
        return *m_p++;
    }
    quint32 u32()
    {
        need(4);
        const quint32 v = qFromBigEndian<quint32>(m_p);
        m_p += 4;
        return v;
    }
    QString string()
    {
        const quint32 n = u32();
        if (n == kNullLength)
            return {};
        if (n % 2)
            throw Error(QStringLiteral("Invalid data packet: truncated"));
        need(n);
        if (n == 0)
            return QStringLiteral("");
        QString s(qsizetype(n / 2), Qt::Uninitialized);
        qFromBigEndian<quint16>(m_p, qsizetype(n / 2), s.data());
        m_p += n;
        return s;
    }

    const uchar* m_p;
    const uchar* m_end;
    int m_maxRows;
    QList<FieldDef> m_fields;
    quint32 m_fieldCount = 0;
    quint32 m_rowsLeft = 0;
    int m_declared = 0;
    bool m_wantsBytes = false;
    std::vector<Storage> m_layout;
    RowArena m_arena;
};

} // namespace

QByteArray DataPacket::toBinary() const
{
    BinaryOut out(nullptr);
    writeRows(m_fields, m_rows, out);
    return out.result();
}

void DataPacket::writeBinary(QIODevice& device) const
{
    BinaryOut out(&device);
    writeRows(m_fields, m_rows, out);
    out.drain();
}

void DataPacket::writeBinary(QIODevice& device, const QList<FieldDef>& fields, size_t count,
                             const std::function<const PackedRow&()>& next)
{
    BinaryOut out(&device);
    writeHead(fields, count, out);
    const std::vector<Storage> layout = layoutOf(fields);
    for (size_t i = 0; i < count; ++i)
        writeRow(next(), layout, out);
    out.drain();
}

void PacketSource::writeBinary(QIODevice& device) const
{
    if (m_set)
        m_set->writeBinary(device);
    else if (m_packet)
        m_packet->writeBinary(device);
    else
        throw Error(QStringLiteral("No data packet to write"));
}

void writePacketFile(const PacketSource& packet, const QString& path)
{
    QFile f(path);
    // Read-write keeps what the file holds; write-only would cut it first.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    try {
        packet.writeBinary(f);
        if (!f.resize(f.pos()))
            throw Error(f.errorString());
    } catch (const Error&) {
        const QString why = f.errorString();
        f.resize(0);
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, why));
    }
}

DataPacket DataPacket::fromBinary(const QByteArray& bytes, int maxRows)
{
    BinaryPacketParser parser(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), bytes.size(), maxRows);
    DataPacket p;
    p.m_fields = parser.fields();
    p.m_rows.reserve(size_t(parser.declaredRows()));
    parser.read(p.m_rows, parser.declaredRows());
    if (!parser.atEnd())
        throw Error(QStringLiteral("Invalid data packet: truncated"));
    return p;
}

// --- files -----------------------------------------------------------------------------------

void DataPacket::saveToFile(const QString& path) const
{
    const bool xml = QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    if (xml)
        f.write(toXml());
    else
        writeBinary(f);
    if (!f.commit())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
}

DataPacket DataPacket::loadFromFile(const QString& path, int maxRows)
{
    PacketFileReader reader(path, maxRows);
    DataPacket p = reader.packet();
    while (!reader.atEnd())
        reader.readRows(p, kAnyRows);
    return p;
}

namespace {

/// Where a packet file still being written in this process is known: a property of the application
/// object, which the preview library shares with the program that loads it.
QByteArray growingKey(const QString& path)
{
    return "tallyvoGrowingPacket:" + QFileInfo(path).absoluteFilePath().toUtf8();
}

QString cannotCreate(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, why);
}

} // namespace

// --- a packet file written as its rows arrive ----------------------------------------------------

struct GrowingPacketFile::Private {
    Private(ClientDataSet& rows, const QString& path) : set(rows), file(path) {}
    ClientDataSet& set;
    QFile file;
    std::optional<BinaryOut> out;
    QList<FieldDef> fields;
    std::vector<Storage> layout;
    qint64 countAt = 0; ///< where the head holds the row count
    qint64 bytes = 0;   ///< the packet's length so far
    size_t setRows = 0; ///< the set's rows already looked at
    int rows = 0;       ///< rows written
    bool whole = false;
    bool failed = false;
    QString error;
    QByteArray key;
};

GrowingPacketFile::GrowingPacketFile(ClientDataSet& set, const QString& path) : d(std::make_unique<Private>(set, path))
{
    // Read-write keeps what the file holds, as writePacketFile does; the old bytes past the rows
    // written so far are never read, since the head counts only those rows.
    if (!d->file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw Error(cannotCreate(path, d->file.errorString()));
    d->fields = set.storedFieldDefs();
    d->layout = layoutOf(d->fields);
    d->out.emplace(&d->file);
    run([this] {
        writeHead(d->fields, 0, *d->out);
        d->out->drain();
        d->countAt = d->file.pos() - 4;
        d->bytes = d->file.pos();
        appendNewRows();
        if (!d->set.hasMoreRows())
            finishFile();
    });
    if (d->failed)
        throw Error(d->error);
    if (auto* app = QCoreApplication::instance(); app && !d->whole) {
        d->key = growingKey(path);
        app->setProperty(d->key.constData(), QVariant::fromValue(static_cast<QObject*>(this)));
    }
}

GrowingPacketFile::~GrowingPacketFile()
{
    forget();
    // Left half-written (the program stopped it): empty rather than a part of the rows.
    if (!d->whole && !d->failed)
        d->file.resize(0);
}

void GrowingPacketFile::forget()
{
    if (d->key.isEmpty())
        return;
    if (auto* app = QCoreApplication::instance())
        app->setProperty(d->key.constData(), QVariant());
    d->key.clear();
}

qint64 GrowingPacketFile::bytesWritten() const
{
    return d->bytes;
}

int GrowingPacketFile::rowsWritten() const
{
    return d->rows;
}

bool GrowingPacketFile::whole() const
{
    return d->whole;
}

QString GrowingPacketFile::error() const
{
    return d->error;
}

int GrowingPacketFile::writeMore()
{
    if (d->failed)
        return -1;
    if (d->whole)
        return 0;
    run([this] {
        // A short while's rows, so that the window that asked stays live.
        QElapsedTimer slice;
        slice.start();
        do {
            d->set.fetchMore(kRowsPerFetch);
        } while (d->set.hasMoreRows() && slice.elapsed() < kSliceMs);
        appendNewRows();
        if (!d->set.hasMoreRows())
            finishFile();
    });
    return d->failed ? -1 : d->whole ? 0 : 1;
}

void GrowingPacketFile::writeRest()
{
    if (d->failed)
        throw platform::SilentAbort();
    if (d->whole)
        return;
    run([this] {
        d->set.fetchAll();
        appendNewRows();
        finishFile();
    });
    if (d->failed)
        throw Error(d->error);
}

void GrowingPacketFile::run(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // As writePacketFile leaves a failed write: empty, never a part of the rows.
        d->failed = true;
        d->error = QString::fromUtf8(e.what());
        d->file.resize(0);
        forget();
    }
}

void GrowingPacketFile::appendNewRows()
{
    const auto& view = d->set.m_view;
    int added = 0;
    for (; d->setRows < view.size(); ++d->setRows)
        if (!view[d->setRows]->pending) {
            writeRow(view[d->setRows]->data, d->layout, *d->out);
            ++added;
        }
    if (!added)
        return;
    d->out->drain();
    const qint64 end = d->file.pos();
    // The count last: up to it the file is a whole packet of the rows before.
    d->rows += added;
    uchar count[4];
    qToBigEndian(quint32(d->rows), count);
    if (!d->file.seek(d->countAt) || d->file.write(reinterpret_cast<const char*>(count), 4) != 4 || !d->file.seek(end))
        throw Error(cannotCreate(d->file.fileName(), d->file.errorString()));
    d->bytes = end;
}

void GrowingPacketFile::finishFile()
{
    if (!d->file.resize(d->bytes))
        throw Error(cannotCreate(d->file.fileName(), d->file.errorString()));
    d->whole = true;
    forget();
}

// --- reading a packet file -----------------------------------------------------------------------

struct PacketFileReader::Private {
    QFile file;
    /// The file's bytes from windowAt, read a piece at a time into one buffer that grows only for a
    /// row longer than it.
    std::unique_ptr<uchar[]> buffer;
    qint64 capacity = 0;
    qint64 size = 0;
    qint64 windowAt = 0;
    qint64 available = 0;     ///< the packet's bytes in the file (its size, or what its writer wrote so far)
    QPointer<QObject> writer; ///< while the file is still being written in this process
    std::optional<BinaryPacketParser> parser;
    DataPacket whole; ///< an XML packet, read at once
    int declared = 0;
    int given = 0; ///< rows handed out

    static constexpr qint64 kPiece = 1 << 20;

    /// Reads the next piece after the bytes not yet parsed, keeping those; false when the packet has
    /// no more bytes in the file. At least `least` bytes are read when the file has them.
    bool readPiece(qint64 least = kPiece)
    {
        const qint64 end = windowAt + size;
        if (end >= available)
            return false;
        const qint64 keepFrom = parser ? qint64(parser->position() - buffer.get()) : size;
        const qint64 keep = size - keepFrom;
        // A row longer than a piece doubles the window until it fits.
        const qint64 want = std::min(available - end, std::max(least, keep));
        if (keep + want > capacity) {
            const qint64 grown = std::max(keep + want, 2 * capacity);
            auto larger = std::make_unique_for_overwrite<uchar[]>(size_t(grown));
            if (keep > 0)
                std::memcpy(larger.get(), buffer.get() + keepFrom, size_t(keep));
            buffer = std::move(larger);
            capacity = grown;
        } else if (keep > 0) {
            std::memmove(buffer.get(), buffer.get() + keepFrom, size_t(keep));
        }
        if (!file.seek(end))
            throw Error(file.errorString());
        qint64 got = 0;
        while (got < want) {
            const qint64 n = file.read(reinterpret_cast<char*>(buffer.get() + keep + got), want - got);
            if (n <= 0)
                throw Error(QStringLiteral("Invalid data packet: truncated"));
            got += n;
        }
        windowAt += keepFrom;
        size = keep + want;
        if (parser)
            parser->moveTo(buffer.get(), size);
        return true;
    }

    /// Asks the writer for more rows; false once it has written them all and none came.
    bool askWriter()
    {
        if (!writer)
            return false;
        int status = -1;
        QMetaObject::invokeMethod(writer, "writeMore", Qt::DirectConnection, Q_RETURN_ARG(int, status));
        if (status < 0)
            throw Error(writer->property("error").toString());
        available = writer->property("bytes").toLongLong();
        const int rows = writer->property("rows").toInt();
        if (status == 0)
            writer = nullptr;
        const int before = declared;
        parser->growTo(quint32(rows), quint64(available - windowAt - (parser->position() - buffer.get())));
        declared = parser->declaredRows();
        return declared > before || !writer.isNull();
    }
};

PacketFileReader::PacketFileReader(const QString& path, int maxRows) : d(std::make_unique<Private>())
{
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, d->file.errorString()));
    d->available = d->file.size();
    if (auto* app = QCoreApplication::instance()) {
        // Still being written here: its rows so far, and more when they are asked for.
        if (QObject* writer = app->property(growingKey(path).constData()).value<QObject*>()) {
            d->writer = writer;
            d->available = writer->property("bytes").toLongLong();
        }
    }
    d->readPiece();
    if (d->size >= qint64(sizeof kMagic) && std::memcmp(d->buffer.get(), kMagic, sizeof kMagic) == 0) {
        try {
            d->parser.emplace(d->buffer.get(), d->size, d->available, maxRows);
        } catch (const TooManyRows&) {
            throw;
        } catch (const Error&) {
            // Fields beyond the first piece: the whole packet, once.
            if (d->size >= d->available)
                throw;
            d->size = 0;
            d->readPiece(d->available);
            d->parser.emplace(d->buffer.get(), d->size, d->available, maxRows);
        }
        d->declared = d->parser->declaredRows();
        return;
    }
    d->writer = nullptr;
    const QByteArray head =
        QByteArray(reinterpret_cast<const char*>(d->buffer.get()), qsizetype(std::min<qint64>(d->size, 64))).trimmed();
    if (head.startsWith('<') || head.startsWith("\xEF\xBB\xBF")) {
        d->file.seek(0);
        d->whole = DataPacket::fromXml(d->file.readAll(), maxRows);
        d->declared = d->whole.rowCount();
        return;
    }
    throw Error(QStringLiteral("Not a data packet"));
}

PacketFileReader::~PacketFileReader() = default;

DataPacket PacketFileReader::packet() const
{
    DataPacket p;
    p.m_fields = d->parser ? d->parser->fields() : d->whole.m_fields;
    return p;
}

int PacketFileReader::declaredRows() const
{
    return d->declared;
}

bool PacketFileReader::atEnd() const
{
    if (d->parser)
        return d->parser->atEnd() && !d->writer;
    return d->given == d->declared;
}

int PacketFileReader::readRows(DataPacket& into, int count)
{
    if (!d->parser) {
        const int n = std::min(count, d->declared - d->given);
        into.m_rows.insert(into.m_rows.end(), d->whole.m_rows.begin() + d->given,
                           d->whole.m_rows.begin() + d->given + n);
        d->given += n;
        return n;
    }
    // Room for every row the file holds, once, rather than a growth and a move at every doubling;
    // a file still growing grows the rows as it comes.
    const size_t wanted = into.m_rows.size() + size_t(d->declared - d->given);
    if (!d->writer && into.m_rows.capacity() < wanted)
        into.m_rows.reserve(wanted);
    int done = 0;
    while (done < count) {
        done += d->parser->read(into.m_rows, count - done);
        if (done == count)
            break;
        if (d->parser->wantsBytes()) {
            if (!d->readPiece())
                throw Error(QStringLiteral("Invalid data packet: truncated"));
            continue;
        }
        // Every row the file holds now is read: the writer is asked only by a reader that got none,
        // so that the rows already in show before the next come.
        if (done > 0 || !d->askWriter())
            break;
    }
    d->given += done;
    return done;
}

QString DataPacket::dump() const
{
    QString out;
    out += QStringLiteral("FIELDS %1\n").arg(m_fields.size());
    for (const FieldDef& d : m_fields) {
        const XmlType* t = std::find_if(std::begin(kXmlTypes), std::end(kXmlTypes),
                                        [&](const XmlType& x) { return x.kind == d.kind; });
        out += QStringLiteral("%1 %2%3 %4%5\n")
                   .arg(d.name, QLatin1String(t->type), t->subtype ? ':' + QLatin1String(t->subtype) : QString())
                   .arg(d.size)
                   .arg(d.required ? QStringLiteral(" required") : QString());
    }
    out += QStringLiteral("ROWS %1\n").arg(m_rows.size());
    const std::vector<Storage> layout = layoutOf(m_fields);
    for (const PackedRow& row : m_rows) {
        QStringList cells;
        for (int i = 0; i < int(layout.size()); ++i) {
            if (rowcodec::isNull(row, i))
                cells << QStringLiteral("NULL");
            else if (layout[i] == Storage::Text)
                cells << dumpText(QString::fromUtf8(rowcodec::text(row, i)));
            else if (layout[i] == Storage::Bytes)
                cells << QStringLiteral("0x") +
                             QString::fromLatin1(rowcodec::value(row, i, layout[i]).toByteArray().toHex());
            else
                cells << xmlValue(row, i, layout[i]);
        }
        out += cells.join(QLatin1String(" | ")) + '\n';
    }
    return out;
}

} // namespace data
