/*
 * Packs a row's values into one run of bytes and reads them back by slot. A RowBuilder collects
 * values in slot order; take() puts a table of offsets before them, in memory from a RowArena, and
 * returns a PackedRow. Rows share reference-counted blocks, so they may outlive the arena, and a
 * block goes when its last reference does. Large freed blocks wait in a process-wide cache for the
 * next set. RowPool hands out the Row objects, and the rowcodec functions read and compare packed
 * values in place where they can.
 */
#include "platform/data/Row.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace data {

namespace {

// Milliseconds since Julian day 0, from the date and clock time as they stand; the time zone is
// not stored. Day 2 at 00:00:01 gives 172801000.
qint64 encodeDateTime(const QDateTime& dt)
{
    return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
}

QDateTime decodeDateTime(qint64 v)
{
    // Rounds down for negative values too, since plain division would round towards zero and give
    // a negative time. For -1 the day is -1 and the time 86399999, the last millisecond of that
    // day.
    const qint64 day = v >= 0 ? v / 86400000LL : -((-v + 86400000LL - 1) / 86400000LL);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * 86400000LL)));
}

/// Where a slot's value lies in a row.
struct Span {
    const char* data = nullptr;
    qsizetype size = 0;
    bool null = true;
};

inline Span span(const PackedRow& row, int slot)
{
    // A row that was never packed reads as null in every slot.
    if (row.isEmpty())
        return {};
    const char* base = row.constData();
    quint32 from, to;
    bool null;
    // The first byte tells the width of the offsets: 0 for two bytes, anything else for four. The
    // top bit of an offset marks a null, and a value ends where the next slot's begins, which is
    // why the table has one entry more than there are slots.
    if (base[0] == 0) {
        quint16 a, b;
        std::memcpy(&a, base + 1 + 2 * size_t(slot), 2);
        std::memcpy(&b, base + 1 + 2 * size_t(slot + 1), 2);
        null = a & 0x8000u;
        from = a & 0x7fffu;
        to = b & 0x7fffu;
    } else {
        quint32 a, b;
        std::memcpy(&a, base + 1 + 4 * size_t(slot), 4);
        std::memcpy(&b, base + 1 + 4 * size_t(slot + 1), 4);
        null = a & 0x80000000u;
        from = a & 0x7fffffffu;
        to = b & 0x7fffffffu;
    }
    if (null)
        return {};
    return {base + from, qsizetype(to - from), false};
}

template <typename T> inline T read(const Span& s)
{
    T v{};
    // Values lie at any address, without alignment, so they are copied out and not read through a
    // cast pointer. A null gives zero.
    if (!s.null)
        std::memcpy(&v, s.data, sizeof v);
    return v;
}

bool isAscii(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Turns 'b' (98) into 'B' (66) and leaves every other byte alone, so it is right only for text
// that isAscii has accepted.
inline uchar foldAscii(uchar c)
{
    return (c >= 'a' && c <= 'z') ? uchar(c - 32) : c;
}

} // namespace

// Both integer kinds share one eight-byte form, and the three text kinds are all kept as UTF-8.
Storage storageOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInt:
        return Storage::Int;
    case FieldKind::Float:
        return Storage::Float;
    case FieldKind::Boolean:
        return Storage::Bool;
    case FieldKind::DateTime:
        return Storage::DateTime;
    case FieldKind::Blob:
        return Storage::Bytes;
    case FieldKind::WideString:
    case FieldKind::String:
    case FieldKind::Memo:
        return Storage::Text;
    }
    return Storage::Text;
}

RowBuilder::RowBuilder(int slotCount) : m_slots(slotCount)
{
    reserveMore(512);
    // One entry per slot and one for the end of the last value.
    m_offset.resize(size_t(slotCount) + 1);
}

// Starts a new row and keeps the buffer already allocated; values packed but not taken are
// dropped.
void RowBuilder::restart(int slotCount)
{
    m_slots = slotCount;
    m_next = 0;
    m_used = 0;
    m_offset.resize(size_t(slotCount) + 1);
}

void RowBuilder::reserveMore(size_t bytes)
{
    // At least doubles, so that adding many small values copies the buffer only a few times.
    const size_t capacity = std::max(m_used + bytes, 2 * m_capacity);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_used)
        std::memcpy(data.get(), m_data.get(), m_used);
    m_data = std::move(data);
    m_capacity = capacity;
}

void RowBuilder::dateTime(const QDateTime& v)
{
    begin(false);
    const qint64 x = encodeDateTime(v);
    std::memcpy(grow(8), &x, 8);
}

void RowBuilder::text(QStringView v)
{
    begin(false);
    // UTF-16 to UTF-8: at most three bytes per unit.
    const size_t most = 3 * size_t(v.size());
    // Room for the worst case is claimed once, so the loop can write without checking the
    // capacity.
    auto* out = reinterpret_cast<uchar*>(grow(most));
    uchar* const start = out;
    const char16_t* p = v.utf16();
    const char16_t* const end = p + v.size();
    while (p < end) {
        // Codes, numbers and dates are mostly ASCII: four units at a time while they are.
        if (end - p >= 4) {
            quint64 units;
            std::memcpy(&units, p, 8);
            // The mask covers the bits above 0x7F in all four units; one unit outside ASCII sends
            // the group to the general path below, one character at a time.
            if ((units & 0xFF80FF80FF80FF80ULL) == 0) {
                out[0] = uchar(p[0]);
                out[1] = uchar(p[1]);
                out[2] = uchar(p[2]);
                out[3] = uchar(p[3]);
                out += 4;
                p += 4;
                continue;
            }
        }
        char32_t c = *p++;
        if (c < 0x80) {
            *out++ = uchar(c);
            continue;
        }
        // A proper pair becomes one code point of four bytes. A surrogate without its partner is
        // replaced by U+FFFD, so the stored text is always valid UTF-8.
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // Writes the leading bytes; the last byte, the same for every length, follows after the
        // branches. U+00E9 gives C3 here and A9 there.
        if (c < 0x800) {
            *out++ = uchar(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = uchar(0xE0 | (c >> 12));
            *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = uchar(0xF0 | (c >> 18));
            *out++ = uchar(0x80 | ((c >> 12) & 0x3F));
            *out++ = uchar(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = uchar(0x80 | (c & 0x3F));
    }
    // Gives back what was not used: five ASCII units claim 15 bytes, fill 5 and return 10.
    m_used -= most - size_t(out - start);
}

void RowBuilder::utf8(QByteArrayView v)
{
    begin(false);
    std::memcpy(grow(size_t(v.size())), v.data(), size_t(v.size()));
}

void RowBuilder::bytes(QByteArrayView v)
{
    begin(false);
    std::memcpy(grow(size_t(v.size())), v.data(), size_t(v.size()));
}

// The way in for values held as QVariant: a null variant makes a null slot, anything else is
// converted to the slot's storage.
void RowBuilder::converted(const QVariant& v, Storage storage)
{
    if (v.isNull()) {
        null();
        return;
    }
    switch (storage) {
    case Storage::Int:
        integer(v.toLongLong());
        break;
    case Storage::Float:
        real(v.toDouble());
        break;
    case Storage::Bool:
        boolean(v.toBool());
        break;
    case Storage::DateTime:
        dateTime(v.toDateTime());
        break;
    case Storage::Text:
        // A variant that already holds the type is read in place, which saves a temporary copy.
        if (v.typeId() == QMetaType::QString)
            text(*static_cast<const QString*>(v.constData()));
        else
            text(v.toString());
        break;
    case Storage::Bytes:
        if (v.typeId() == QMetaType::QByteArray)
            bytes(*static_cast<const QByteArray*>(v.constData()));
        else
            bytes(v.toByteArray());
        break;
    }
}

PackedRow RowBuilder::take(RowArena* arena)
{
    // Slots that were given no value become null, so each row has its full table of offsets.
    while (m_next < m_slots)
        null();
    m_offset[size_t(m_slots)] = quint32(m_used);
    const size_t count = size_t(m_slots) + 1;
    // Two-byte offsets have 15 bits for the position, so the whole row must stay below 32768
    // bytes. The test uses the size with the narrow header, the one that would be written.
    const bool narrow = 1 + 2 * count + m_used < 0x8000;
    const size_t header = 1 + (narrow ? 2 : 4) * count;
    PackedRow row;
    RowArena own(false);
    char* p = (arena ? *arena : own).allocate(quint32(header + m_used), row);
    p[0] = narrow ? 0 : 1;
    // Without branches: a row of a hundred slots goes through here at every post.
    const quint32 base = quint32(header);
    if (narrow) {
        for (size_t i = 0; i < count; ++i) {
            const quint32 o = m_offset[i];
            // Offsets are moved past the header, and the null mark goes from bit 31 to bit 15. An
            // integer and a three-letter text make a header of 7 bytes and the offsets 7, 15 and
            // 18.
            const auto x = quint16(((o & 0x7fffffffu) + base) | ((o >> 16) & 0x8000u));
            std::memcpy(p + 1 + 2 * i, &x, 2);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const quint32 o = m_offset[i];
            const quint32 x = ((o & 0x7fffffffu) + base) | (o & 0x80000000u);
            std::memcpy(p + 1 + 4 * i, &x, 4);
        }
    }
    if (m_used)
        std::memcpy(p + header, m_data.get(), m_used);
    // Leaves the builder ready for the next row with the same slot count.
    m_used = 0;
    m_next = 0;
    return row;
}

// --- shared row memory ---------------------------------------------------------------------

struct PackedRow::Block {
    // Starts at 1 for the arena that asked for the block; each row placed in it adds one.
    std::atomic<int> refs{1};
    size_t mapped = 0; ///< length of the mapping, 0 when from malloc
    // The rows' bytes follow this header directly, in the same allocation.
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

constexpr size_t kLargestBlock = size_t(4) << 20;
constexpr size_t kMapFrom = size_t(256) << 10;

/// Large blocks freed by closed sets, kept for the next open: a reopen then writes to memory
/// that is already there instead of faulting in fresh pages. Enough for a report's million rows
/// read back by its preview, which the process held at its peak anyway; on virtual machines that
/// hand freed memory back to their host, touching it again costs more than reading the rows.
struct BlockCache {
    // Counts the mapped length, block header included. The largest blocks are a little over 4 MiB
    // each, so 127 of them fit and the next one is unmapped.
    static constexpr size_t kLimit = size_t(512) << 20;
    // The cache serves the whole process, and rows may be dropped on different threads.
    std::mutex mutex;
    std::vector<PackedRow::Block*> blocks;
    size_t bytes = 0;

    PackedRow::Block* take(size_t total)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Only an exact length fits, since a block's length is also what munmap is later
            // given.
            if (blocks[i]->mapped == total) {
                PackedRow::Block* b = blocks[i];
                blocks.erase(blocks.begin() + qsizetype(i));
                bytes -= total;
                // The count had dropped to 0 when the block was freed; the new owner holds the
                // first reference again.
                b->refs.store(1, std::memory_order_relaxed);
                return b;
            }
        }
        return nullptr;
    }
    bool keep(PackedRow::Block* b)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A refusal leaves the block with the caller, who has to unmap it.
        if (bytes + b->mapped > kLimit)
            return false;
        blocks.push_back(b);
        bytes += b->mapped;
        return true;
    }
};

BlockCache& blockCache()
{
    static BlockCache* cache = new BlockCache; // outlives every set, also at exit
    return *cache;
}

PackedRow::Block* newBlock(size_t capacity)
{
    const size_t total = sizeof(PackedRow::Block) + capacity;
#ifdef MAP_POPULATE
    // The test includes the header. Smaller blocks, and all blocks where MAP_POPULATE does not
    // exist, come from malloc and keep `mapped` at 0.
    if (total >= kMapFrom) {
        if (PackedRow::Block* b = blockCache().take(total))
            return b;
        // Large blocks come mapped with their pages already present: touching fresh pages one
        // fault at a time costs more than the copy itself on virtual machines.
        void* mem = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mem == MAP_FAILED)
            throw std::bad_alloc();
        auto* b = new (mem) PackedRow::Block;
        b->mapped = total;
        return b;
    }
#endif
    void* mem = std::malloc(total);
    if (!mem)
        throw std::bad_alloc();
    return new (mem) PackedRow::Block;
}

void freeBlock(PackedRow::Block* b)
{
    // Read first, because the length is still needed after the block's destructor has run.
    const size_t mapped = b->mapped;
#ifdef MAP_POPULATE
    if (mapped) {
        // A block that the cache accepts is not destroyed; its header is used again as it is.
        if (!blockCache().keep(b)) {
            b->~Block();
            munmap(b, mapped);
        }
        return;
    }
#endif
    b->~Block();
    std::free(b);
}

} // namespace

void PackedRow::ref() const
{
    // Relaxed is enough for adding: whoever adds a reference already holds one, so the block
    // cannot go meanwhile.
    if (m_block)
        m_block->refs.fetch_add(1, std::memory_order_relaxed);
}

void PackedRow::deref()
{
    // The release side makes every owner's use of the block finish before the last one frees it.
    // Clearing the pointer makes a second call harmless.
    if (m_block && m_block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        freeBlock(m_block);
    m_block = nullptr;
}

RowArena::~RowArena()
{
    if (m_block) {
        PackedRow owner; // drops the arena's own reference
        owner.m_block = m_block;
    }
}

// Hands out the next `size` bytes of the current block and makes `row` an owner of them. Rows lie
// back to back without padding. The end of a full block stays unused, and that block lives on
// through its rows.
char* RowArena::allocate(quint32 size, PackedRow& row)
{
    if (!m_block || m_used + size > m_capacity) {
        if (m_block) {
            PackedRow owner;
            owner.m_block = m_block;
        }
        // Blocks grow with the set, so a small set stays small and a large one needs few blocks.
        size_t want = size;
        if (m_growing) {
            // A row larger than the next step gets a block of its own size. After a step of 1 MiB
            // come 2 and then 4, and the steps stay at 4. An arena that does not grow allocates
            // exactly what the row needs.
            want = std::max<size_t>(m_nextBlock, size);
            m_nextBlock = std::min(m_nextBlock * 2, kLargestBlock);
        }
        m_block = newBlock(want);
        m_capacity = want;
        m_used = 0;
    }
    char* p = m_block->bytes() + m_used;
    m_used += size;
    // Lets go of whatever the row held before, so that its old block is counted down.
    row = PackedRow();
    row.m_block = m_block;
    row.m_data = p;
    row.m_size = size;
    row.ref();
    return p;
}

Row* RowPool::make()
{
    // Released rows go out first. They were reset on release, so they come back in their default
    // state.
    if (!m_free.empty()) {
        Row* r = m_free.back();
        m_free.pop_back();
        return r;
    }
    // Rows are made in arrays that never move, so a Row pointer stays valid while the pool grows.
    if (m_usedInLast == kBlock) {
        m_blocks.push_back(std::make_unique<Row[]>(kBlock));
        m_usedInLast = 0;
    }
    return &m_blocks.back()[m_usedInLast++];
}

// The reset drops the row's references to packed memory at once, not only when the row is used
// again.
void RowPool::release(Row* row)
{
    *row = Row();
    m_free.push_back(row);
}

void RowPool::clear()
{
    m_blocks.clear();
    m_free.clear();
    // Marks the last array as full, so that the next make() allocates one and does not reach into
    // the empty list. Every Row pointer handed out before is invalid from here on.
    m_usedInLast = kBlock;
}

namespace rowcodec {

PackedRow pack(const std::vector<Storage>& layout, const QVariant* values)
{
    // Each post packs a row: the builder keeps its room from one to the next.
    thread_local RowBuilder b{0};
    // Also clears anything left by a call that an exception ended early. `values` must hold one
    // entry for each slot of the layout.
    b.restart(int(layout.size()));
    for (size_t i = 0; i < layout.size(); ++i)
        b.value(values[i], layout[i]);
    return b.take();
}

bool isNull(const PackedRow& row, int slot)
{
    return span(row, slot).null;
}

// The view points into the row's own memory and is valid only while that memory is held. A null
// and an empty text both give an empty view; isNull tells them apart.
QByteArrayView text(const PackedRow& row, int slot)
{
    const Span s = span(row, slot);
    return s.null ? QByteArrayView() : QByteArrayView(s.data, s.size);
}

// A null reads as 0; the caller must know that the slot holds an integer, since the row does not
// record its types.
qint64 intValue(const PackedRow& row, int slot)
{
    return read<qint64>(span(row, slot));
}

double floatValue(const PackedRow& row, int slot)
{
    return read<double>(span(row, slot));
}

// The storage must be the one the slot was packed with, because the bytes alone do not tell.
QVariant value(const PackedRow& row, int slot, Storage storage)
{
    const Span s = span(row, slot);
    if (s.null)
        return {};
    switch (storage) {
    case Storage::Int:
        return QVariant(read<qint64>(s));
    case Storage::Float:
        return QVariant(read<double>(s));
    case Storage::Bool:
        return QVariant(s.data[0] != 0);
    case Storage::DateTime:
        return QVariant(decodeDateTime(read<qint64>(s)));
    case Storage::Text:
        return QVariant(QString::fromUtf8(s.data, s.size));
    case Storage::Bytes:
        return QVariant(QByteArray(s.data, s.size));
    }
    return {};
}

void unpack(const PackedRow& row, const std::vector<Storage>& layout, std::vector<QVariant>& out)
{
    out.resize(layout.size());
    for (int i = 0; i < int(layout.size()); ++i)
        out[i] = value(row, i, layout[i]);
}

bool sameValue(const PackedRow& a, const PackedRow& b, int slot)
{
    const Span x = span(a, slot), y = span(b, slot);
    if (x.null || y.null)
        return x.null == y.null;
    return x.size == y.size && std::memcmp(x.data, y.data, size_t(x.size)) == 0;
}

int compareText(QByteArrayView a, QByteArrayView b, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive) {
        // Byte order of UTF-8 is code point order.
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        return c != 0 ? c : (a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0));
    }
    // Letters beyond ASCII need Unicode case rules, so one such byte on either side sends both
    // texts through QString.
    if (!isAscii(a) || !isAscii(b))
        return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), cs);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Folding to upper case makes "abc" sort before "ABD", as C comes before D. When one text
        // starts with the other, the shorter comes first.
        const uchar x = foldAscii(uchar(a[i])), y = foldAscii(uchar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool startsWithText(QByteArrayView text, QByteArrayView prefix, Qt::CaseSensitivity cs)
{
    // Cutting the text at the prefix's byte length works only where ignoring case cannot change
    // that length, as in ASCII. The size test goes first because first() must not ask for more
    // than there is.
    if (cs == Qt::CaseSensitive || (isAscii(text) && isAscii(prefix)))
        return prefix.size() <= text.size() && compareText(text.first(prefix.size()), prefix, cs) == 0;
    return QString::fromUtf8(text).startsWith(QString::fromUtf8(prefix), cs);
}

} // namespace rowcodec

} // namespace data
