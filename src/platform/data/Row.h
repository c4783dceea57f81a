#pragma once
// Internal row storage of the client data set; not for use outside src/platform/data.

#include "platform/data/Field.h"

#include <QByteArray>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <vector>

namespace data {

/// How a stored value is laid out in a packed row.
enum class Storage : quint8 { Int, Float, Bool, DateTime, Text, Bytes };

Storage storageOf(FieldKind kind);

/// A row's values packed in one implicitly shared block:
///   quint32 offsets[n + 1] (bit 31 marks NULL), then each value at an even offset.
/// Integers are qint64, floats double, booleans one byte (padded), date-times a qint64 of
/// julian day * 86400000 + msecs, texts UTF-16 code units, blobs a quint32 length and the bytes.
/// An empty block reads as all NULL.
namespace rowcodec {

QByteArray pack(const std::vector<Storage>& layout, const QVariant* values);
bool isNull(const QByteArray& row, int slot);
QVariant value(const QByteArray& row, int slot, Storage storage);
/// The text of a Text slot without copying; valid while the row lives.
QStringView text(const QByteArray& row, int slot);
qint64 intValue(const QByteArray& row, int slot);
double floatValue(const QByteArray& row, int slot);
void unpack(const QByteArray& row, const std::vector<Storage>& layout, std::vector<QVariant>& out);

} // namespace rowcodec

enum class RowStatus : quint8 { Unchanged, Inserted, Modified, Deleted };

struct Row {
    QByteArray data;     ///< current values
    QByteArray original; ///< values as loaded or last merged, kept while modified or deleted
    quint64 id = 0;      ///< bookmark
    quint64 logSeq = 0;  ///< position in the change log, 0 when not in it
    RowStatus status = RowStatus::Unchanged;
    bool pending = false; ///< the row of an insert not yet posted
    quint32 calcGeneration = 0;
    std::unique_ptr<QVariant[]> calc;
};

} // namespace data
