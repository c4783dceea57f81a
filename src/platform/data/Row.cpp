#include "platform/data/Row.h"

#include <cstring>

namespace data {

namespace {

constexpr quint32 kNull = 0x80000000u;
constexpr quint32 kOffset = 0x7fffffffu;

inline quint32 offsetAt(const char* base, int slot)
{
    quint32 v;
    std::memcpy(&v, base + 4 * slot, 4);
    return v;
}

template <typename T>
inline T readAt(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

qint64 encodeDateTime(const QDateTime& dt)
{
    return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
}

QDateTime decodeDateTime(qint64 v)
{
    const qint64 day = v >= 0 ? v / 86400000LL : -((-v + 86400000LL - 1) / 86400000LL);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * 86400000LL)));
}

int valueBytes(Storage s, const QVariant& v)
{
    switch (s) {
    case Storage::Int:
    case Storage::Float:
    case Storage::DateTime: return 8;
    case Storage::Bool: return 2;
    case Storage::Text: {
        const int n = int(v.toString().size());
        return 2 * n;
    }
    case Storage::Bytes: {
        const int n = int(v.toByteArray().size());
        return 4 + n + (n & 1);
    }
    }
    return 0;
}

} // namespace

Storage storageOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInt: return Storage::Int;
    case FieldKind::Float: return Storage::Float;
    case FieldKind::Boolean: return Storage::Bool;
    case FieldKind::DateTime: return Storage::DateTime;
    case FieldKind::Blob: return Storage::Bytes;
    case FieldKind::WideString:
    case FieldKind::String:
    case FieldKind::Memo: return Storage::Text;
    }
    return Storage::Text;
}

namespace rowcodec {

QByteArray pack(const std::vector<Storage>& layout, const QVariant* values)
{
    const int n = int(layout.size());
    qsizetype total = 4 * (n + 1);
    for (int i = 0; i < n; ++i)
        if (!values[i].isNull())
            total += valueBytes(layout[i], values[i]);
    QByteArray row(total, Qt::Uninitialized);
    char* base = row.data();
    quint32 pos = quint32(4 * (n + 1));
    for (int i = 0; i < n; ++i) {
        const QVariant& v = values[i];
        if (v.isNull()) {
            const quint32 off = pos | kNull;
            std::memcpy(base + 4 * i, &off, 4);
            continue;
        }
        std::memcpy(base + 4 * i, &pos, 4);
        char* p = base + pos;
        switch (layout[i]) {
        case Storage::Int: {
            const qint64 x = v.toLongLong();
            std::memcpy(p, &x, 8);
            pos += 8;
            break;
        }
        case Storage::Float: {
            const double x = v.toDouble();
            std::memcpy(p, &x, 8);
            pos += 8;
            break;
        }
        case Storage::DateTime: {
            const qint64 x = encodeDateTime(v.toDateTime());
            std::memcpy(p, &x, 8);
            pos += 8;
            break;
        }
        case Storage::Bool:
            p[0] = v.toBool() ? 1 : 0;
            p[1] = 0;
            pos += 2;
            break;
        case Storage::Text: {
            const QString s = v.toString();
            std::memcpy(p, s.constData(), 2 * size_t(s.size()));
            pos += quint32(2 * s.size());
            break;
        }
        case Storage::Bytes: {
            const QByteArray b = v.toByteArray();
            const quint32 len = quint32(b.size());
            std::memcpy(p, &len, 4);
            std::memcpy(p + 4, b.constData(), len);
            if (len & 1)
                p[4 + len] = 0;
            pos += 4 + len + (len & 1);
            break;
        }
        }
    }
    std::memcpy(base + 4 * n, &pos, 4);
    return row;
}

bool isNull(const QByteArray& row, int slot)
{
    return row.isEmpty() || (offsetAt(row.constData(), slot) & kNull);
}

QStringView text(const QByteArray& row, int slot)
{
    if (isNull(row, slot))
        return {};
    const char* base = row.constData();
    const quint32 from = offsetAt(base, slot) & kOffset;
    const quint32 to = offsetAt(base, slot + 1) & kOffset;
    // Offsets are even and the block is malloc-aligned, so the UTF-16 units are aligned.
    return QStringView(reinterpret_cast<const char16_t*>(base + from), qsizetype((to - from) / 2));
}

qint64 intValue(const QByteArray& row, int slot)
{
    if (isNull(row, slot))
        return 0;
    return readAt<qint64>(row.constData() + (offsetAt(row.constData(), slot) & kOffset));
}

double floatValue(const QByteArray& row, int slot)
{
    if (isNull(row, slot))
        return 0;
    return readAt<double>(row.constData() + (offsetAt(row.constData(), slot) & kOffset));
}

QVariant value(const QByteArray& row, int slot, Storage storage)
{
    if (isNull(row, slot))
        return {};
    const char* p = row.constData() + (offsetAt(row.constData(), slot) & kOffset);
    switch (storage) {
    case Storage::Int: return QVariant(readAt<qint64>(p));
    case Storage::Float: return QVariant(readAt<double>(p));
    case Storage::Bool: return QVariant(p[0] != 0);
    case Storage::DateTime: return QVariant(decodeDateTime(readAt<qint64>(p)));
    case Storage::Text: return QVariant(text(row, slot).toString());
    case Storage::Bytes: {
        const quint32 len = readAt<quint32>(p);
        return QVariant(QByteArray(p + 4, qsizetype(len)));
    }
    }
    return {};
}

void unpack(const QByteArray& row, const std::vector<Storage>& layout, std::vector<QVariant>& out)
{
    out.resize(layout.size());
    for (int i = 0; i < int(layout.size()); ++i)
        out[i] = value(row, i, layout[i]);
}

} // namespace rowcodec

} // namespace data
