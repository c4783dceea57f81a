#include "platform/data/Packet.h"
#include "platform/data/PacketFile.h"

#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Row.h"
#include "platform/text/Identifiers.h"

#include <QFile>
#include <QFileInfo>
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

/// Reads a binary packet from memory: its fields at once, its rows a slice at a time. Every count is
/// checked against the bytes left before anything is built on it.
class BinaryPacketParser {
  public:
    BinaryPacketParser(const uchar* data, qint64 size, int maxRows) : m_p(data), m_end(data + size)
    {
        if (size < qint64(sizeof kMagic) || std::memcmp(data, kMagic, sizeof kMagic) != 0)
            throw Error(QStringLiteral("Not a data packet"));
        m_p += sizeof kMagic;
        const quint32 version = u32();
        if (version != kFormatVersion)
            throw Error(QStringLiteral("Unsupported data packet version %1").arg(version));
        const quint32 fieldCount = u32();
        // A field takes at least its name's length, kind, size and flag, and a row a null flag per field.
        if (quint64(fieldCount) * 10 > left())
            throw Error(
                QStringLiteral("Invalid data packet: %1 fields declared in %2 bytes").arg(fieldCount).arg(left()));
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
        m_rowsLeft = u32();
        if (m_rowsLeft > 0 && (fieldCount == 0 || quint64(m_rowsLeft) * fieldCount > left()))
            throw Error(QStringLiteral("Invalid data packet: %1 rows of %2 fields declared in %3 bytes")
                            .arg(m_rowsLeft)
                            .arg(fieldCount)
                            .arg(left()));
        if (m_rowsLeft > quint32(maxRows))
            throw TooManyRows(QStringLiteral("Data packet of %1 rows, more than %2").arg(m_rowsLeft).arg(maxRows));
        m_declared = int(m_rowsLeft);
        m_layout = layoutOf(m_fields);
    }

    const QList<FieldDef>& fields() const { return m_fields; }
    int declaredRows() const { return m_declared; }
    bool atEnd() const { return m_rowsLeft == 0; }

    /// Appends up to `count` rows to `rows`; the number appended.
    int read(std::vector<PackedRow>& rows, int count)
    {
        int done = 0;
        for (; done < count && m_rowsLeft > 0; ++done, --m_rowsLeft) {
            PackedRow row;
            m_p = readRow(m_p, row);
            rows.push_back(std::move(row));
        }
        return done;
    }

  private:
    /// One row from `p`, packed straight into the arena as RowBuilder lays it out; where the row ends.
    /// A first walk checks every length against the bytes left and sizes the packed row, so that
    /// the second writes each value once, in place, without a check or a copy.
    const uchar* readRow(const uchar* p, PackedRow& row)
    {
        const size_t slotCount = m_layout.size();
        size_t size = 0;
        const uchar* q = p;
        for (const Storage s : m_layout) {
            needAt(q, 1);
            if (*q++)
                continue;
            switch (s) {
            case Storage::Int:
            case Storage::DateTime:
            case Storage::Float:
                needAt(q, 8);
                q += 8;
                size += 8;
                break;
            case Storage::Bool:
                needAt(q, 1);
                q += 1;
                size += 1;
                break;
            case Storage::Text:
            case Storage::Bytes: {
                needAt(q, 4);
                const quint32 n = qFromBigEndian<quint32>(q);
                q += 4;
                if (n == kNullLength)
                    break;
                if (s == Storage::Text && n % 2)
                    throw Error(QStringLiteral("Invalid data packet: truncated"));
                needAt(q, n);
                size += s == Storage::Text ? utf8Length(q, n / 2) : size_t(n);
                q += n;
                break;
            }
            }
        }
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

    quint64 left() const { return quint64(m_end - m_p); }
    void needAt(const uchar* at, quint64 n) const
    {
        if (n > quint64(m_end - at))
            throw Error(QStringLiteral("Invalid data packet: truncated"));
    }
    void need(quint64 n) const { needAt(m_p, n); }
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
    QList<FieldDef> m_fields;
    quint32 m_rowsLeft = 0;
    int m_declared = 0;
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
    BinaryPacketParser parser(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), maxRows);
    DataPacket p;
    p.m_fields = parser.fields();
    p.m_rows.reserve(size_t(parser.declaredRows()));
    parser.read(p.m_rows, parser.declaredRows());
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
    reader.readRows(p, reader.declaredRows());
    return p;
}

struct PacketFileReader::Private {
    QFile file;
    QByteArray copy; ///< the file's bytes where it cannot be mapped
    std::optional<BinaryPacketParser> parser;
    DataPacket whole; ///< an XML packet, read at once
    int declared = 0;
    int given = 0; ///< rows handed out
};

PacketFileReader::PacketFileReader(const QString& path, int maxRows) : d(std::make_unique<Private>())
{
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, d->file.errorString()));
    const qint64 size = d->file.size();
    const QByteArray head = d->file.peek(64);
    if (head.startsWith(QByteArray(kMagic, sizeof kMagic))) {
        // Mapped rather than read: the rows are built straight from the file's pages.
        const uchar* bytes = size > 0 ? d->file.map(0, size) : nullptr;
        if (!bytes) {
            d->copy = d->file.readAll();
            bytes = reinterpret_cast<const uchar*>(d->copy.constData());
        }
        d->parser.emplace(bytes, size, maxRows);
        d->declared = d->parser->declaredRows();
        return;
    }
    const QByteArray trimmed = head.trimmed();
    if (trimmed.startsWith('<') || trimmed.startsWith("\xEF\xBB\xBF")) {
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
    return d->parser ? d->parser->atEnd() : d->given == d->declared;
}

int PacketFileReader::readRows(DataPacket& into, int count)
{
    // Room for every row the file still holds, once, rather than a growth and a move at every doubling.
    const size_t wanted = into.m_rows.size() + size_t(d->declared - d->given);
    if (into.m_rows.capacity() < wanted)
        into.m_rows.reserve(wanted);
    if (d->parser) {
        const int n = d->parser->read(into.m_rows, count);
        d->given += n;
        return n;
    }
    const int n = std::min(count, d->declared - d->given);
    into.m_rows.insert(into.m_rows.end(), d->whole.m_rows.begin() + d->given, d->whole.m_rows.begin() + d->given + n);
    d->given += n;
    return n;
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
