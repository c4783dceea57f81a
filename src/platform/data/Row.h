#pragma once
// Internal row storage of the client data set; not for use outside src/platform/data.

#include "platform/data/Field.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QVariant>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace data {

/// How a stored value is laid out in a packed row.
enum class Storage : quint8 { Int, Float, Bool, DateTime, Text, Bytes };

Storage storageOf(FieldKind kind);

/// A packed row: a reference into a shared block of memory that holds many rows, so that a set of
/// 100,000 rows costs a few hundred allocations rather than one per row. Copies share the block.
class PackedRow {
  public:
    PackedRow() = default;
    PackedRow(const PackedRow& other) noexcept : m_block(other.m_block), m_data(other.m_data), m_size(other.m_size)
    {
        ref();
    }
    PackedRow(PackedRow&& other) noexcept : m_block(other.m_block), m_data(other.m_data), m_size(other.m_size)
    {
        other.m_block = nullptr;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    PackedRow& operator=(const PackedRow& other) noexcept
    {
        PackedRow copy(other);
        swap(copy);
        return *this;
    }
    PackedRow& operator=(PackedRow&& other) noexcept
    {
        PackedRow moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~PackedRow() { deref(); }

    bool isEmpty() const { return m_size == 0; }
    const char* constData() const { return m_data; }
    quint32 size() const { return m_size; }
    void swap(PackedRow& other) noexcept
    {
        std::swap(m_block, other.m_block);
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }

    struct Block;

  private:
    friend class RowArena;
    void ref() const;
    void deref();

    Block* m_block = nullptr;
    const char* m_data = nullptr;
    quint32 m_size = 0;
};

/// Hands out row memory from large blocks; a block is freed when its last row goes.
class RowArena {
  public:
    /// Not growing, each row gets a block of exactly its size (single rows of edits).
    explicit RowArena(bool growing = true) : m_growing(growing) {}
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;
    /// Room for one row of `size` bytes; the row is filled through the returned pointer.
    char* allocate(quint32 size, PackedRow& row);

  private:
    PackedRow::Block* m_block = nullptr;
    bool m_growing;
    size_t m_nextBlock = 16 * 1024;
    size_t m_used = 0;
    size_t m_capacity = 0;
};

/// A row's values packed in one block of memory: a width byte (0: 16-bit offsets,
/// 1: 32-bit offsets), the offset of each value and of the end from the start of the row (top bit
/// marks NULL), then the values: integers as qint64, floats as double, booleans as one byte,
/// date-times as a qint64 of julian day * 86400000 + msecs, texts as UTF-8 (as the database sends
/// them, and smaller than UTF-16 for the mostly ASCII codes), blobs as their bytes. Reads copy
/// through memcpy, so nothing needs alignment. An empty block reads as all NULL.
class RowBuilder {
  public:
    explicit RowBuilder(int slotCount);
    /// Drops a row begun and starts one of `slotCount` slots, keeping the room already taken.
    void restart(int slotCount);
    void null() { begin(true); }
    void integer(qint64 v)
    {
        begin(false);
        std::memcpy(grow(8), &v, 8);
    }
    void real(double v)
    {
        begin(false);
        std::memcpy(grow(8), &v, 8);
    }
    void boolean(bool v)
    {
        begin(false);
        *grow(1) = v ? 1 : 0;
    }
    void dateTime(const QDateTime& v);
    /// A date-time already in its stored form (julian day * 86400000 + msecs).
    void dateTimeCode(qint64 v)
    {
        begin(false);
        std::memcpy(grow(8), &v, 8);
    }
    void text(QStringView v);
    /// UTF-8 as it is, copied straight into the row.
    void utf8(QByteArrayView v);
    void bytes(QByteArrayView v);
    /// A value already converted to the slot's storage type. Inline, as a post packs each value of its row.
    void value(const QVariant& v, Storage storage);
    /// The finished row, in the arena's memory (or a block of its own); the builder starts the next one.
    PackedRow take(RowArena* arena = nullptr);

  private:
    /// Room for `bytes` more at the end, counted as used; nothing is cleared.
    char* grow(size_t bytes)
    {
        if (m_used + bytes > m_capacity)
            reserveMore(bytes);
        char* p = m_data.get() + m_used;
        m_used += bytes;
        return p;
    }
    void reserveMore(size_t bytes);
    void begin(bool isNull) { m_offset[size_t(m_next++)] = quint32(m_used) | (isNull ? 0x80000000u : 0u); }
    /// value() for what is not of the storage's own type.
    void converted(const QVariant& v, Storage storage);

    std::unique_ptr<char[]> m_data; ///< values of the row being built
    size_t m_used = 0;
    size_t m_capacity = 0;
    std::vector<quint32> m_offset; ///< per slot: offset into m_data, top bit NULL
    int m_slots;
    int m_next = 0;
};

inline void RowBuilder::value(const QVariant& v, Storage storage)
{
    // A field's value holds its storage's own type after conversion: read straight from the variant.
    const QMetaType type = v.metaType();
    if (type == QMetaType()) {
        null();
        return;
    }
    switch (storage) {
    case Storage::Float:
        if (type == QMetaType::fromType<double>()) {
            real(*static_cast<const double*>(v.constData()));
            return;
        }
        break;
    case Storage::Int:
        if (type == QMetaType::fromType<qlonglong>()) {
            integer(*static_cast<const qlonglong*>(v.constData()));
            return;
        }
        break;
    case Storage::Text:
        if (type == QMetaType::fromType<QString>()) {
            text(*static_cast<const QString*>(v.constData()));
            return;
        }
        break;
    case Storage::Bool:
        if (type == QMetaType::fromType<bool>()) {
            boolean(*static_cast<const bool*>(v.constData()));
            return;
        }
        break;
    case Storage::DateTime:
        if (type == QMetaType::fromType<QDateTime>()) {
            dateTime(*static_cast<const QDateTime*>(v.constData()));
            return;
        }
        break;
    case Storage::Bytes:
        break;
    }
    converted(v, storage);
}

namespace rowcodec {

PackedRow pack(const std::vector<Storage>& layout, const QVariant* values);
bool isNull(const PackedRow& row, int slot);
QVariant value(const PackedRow& row, int slot, Storage storage);
/// The UTF-8 bytes of a Text slot without copying; valid while the row lives.
QByteArrayView text(const PackedRow& row, int slot);
qint64 intValue(const PackedRow& row, int slot);
double floatValue(const PackedRow& row, int slot);
void unpack(const PackedRow& row, const std::vector<Storage>& layout, std::vector<QVariant>& out);
/// Same NULL-ness and the same stored bytes.
bool sameValue(const PackedRow& a, const PackedRow& b, int slot);

/// Orders UTF-8 texts by code point; without case folds ASCII letters, and other letters too when
/// either text is not plain ASCII.
int compareText(QByteArrayView a, QByteArrayView b, Qt::CaseSensitivity cs);
/// True when `text` starts with `prefix`, under the same rules.
bool startsWithText(QByteArrayView text, QByteArrayView prefix, Qt::CaseSensitivity cs);

} // namespace rowcodec

enum class RowStatus : quint8 { Unchanged, Inserted, Modified, Deleted };

struct Row {
    PackedRow data;     ///< current values
    PackedRow original; ///< values as loaded or last merged, kept while modified or deleted
    quint64 id = 0;     ///< bookmark
    quint64 logSeq = 0; ///< position in the change log, 0 when not in it
    RowStatus status = RowStatus::Unchanged;
    bool pending = false; ///< the row of an insert not yet posted
    quint32 calcGeneration = 0;
    std::unique_ptr<QVariant[]> calc;
};

/// Rows of one set, made in blocks so that a large fetch costs few allocations.
class RowPool {
  public:
    Row* make();
    /// Back to the pool, values dropped.
    void release(Row* row);
    /// Every row made so far is gone.
    void clear();

  private:
    static constexpr size_t kBlock = 1024;
    std::vector<std::unique_ptr<Row[]>> m_blocks;
    size_t m_usedInLast = kBlock;
    std::vector<Row*> m_free;
};

} // namespace data
