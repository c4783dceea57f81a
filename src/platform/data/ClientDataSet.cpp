/*
 * Holds a table in memory behind a cursor and tells attached sources about each change. Rows
 * arrive packed from a provider or packet and go into m_rows; m_view lists the visible ones in
 * index order, and cursor positions count in m_view. An edit unpacks the current row into m_edit,
 * fields read and write there, and post packs it back, marks the row and gives it a log number for
 * applyUpdates. Moving off a row posts a modified edit and cancels an untouched one. Kept sums,
 * the key index and calculated values are caches, so code that moves or changes rows must adjust
 * or drop them.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/Errors.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/text/DateText.h"
#include "platform/text/Identifiers.h"

#include <QFile>
#include <QHash>
#include <QScopedValueRollback>
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace data {

using platform::Error;

namespace {

// Cuts a semicolon list into trimmed names and skips blank parts: "A; B;;" gives A and B. Blank
// text gives an empty list, which applyIndex takes as load order and locate refuses.
QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(';', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

/// Restores a value when the scope ends, also on exceptions.
template <typename T> struct Restore {
    // The variable itself is held by reference, so it must outlive this object.
    T& ref;
    T saved;
    explicit Restore(T& r) : ref(r), saved(r) {}
    ~Restore() { ref = saved; }
};

// The test post applies to required fields: an empty string is as missing as NULL, while zero,
// false or a text of spaces counts as filled in.
bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

// A generation and a change stamp are taken at once, so a cache filled from another set cannot
// match this one by chance.
ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent)
{
    fieldsChanged();
    touch();
}

// The loop walks a copy of m_sources, so a source that takes itself off the list while being
// detached does not disturb it.
ClientDataSet::~ClientDataSet()
{
    freeRows();
    // Sources let go of a set that goes away (a search dialog freeing its result).
    for (DataSource* s : QList<DataSource*>(m_sources))
        s->setDataSetInternal(nullptr, true);
}

// --- fields ---------------------------------------------------------------------------------

Field* ClientDataSet::makeField(const QString& name, FieldKind kind, int size, FieldRole role, bool persistent)
{
    auto* f = new Field(this, name, kind, size, role, persistent);
    m_fields.append(f);
    // A name asked for before the field existed is cached as a miss, so the name caches must go as
    // soon as the list grows.
    fieldsChanged();
    return f;
}

// Allowed on a closed set alone, and refuses a name that findField already knows.
Field* ClientDataSet::addField(const QString& name, FieldKind kind, int size, FieldRole role)
{
    checkInactive();
    if (findField(name))
        throw Error(QStringLiteral("Duplicate field name '%1'").arg(name));
    // Persistent fields stay ahead of any default fields.
    Field* f = makeField(name, kind, size, role, true);
    // makeField put the field at the end; it is taken out and put back after the last persistent
    // one. With P1, P2 and default D1, a new P3 gives P1, P2, P3, D1.
    m_fields.removeLast();
    int pos = 0;
    while (pos < m_fields.size() && m_fields[pos]->isPersistent())
        ++pos;
    m_fields.insert(pos, f);
    // Slots follow list order, so an insertion renumbers the fields behind it.
    layoutSlots();
    return f;
}

// The field objects are deleted, so pointers kept elsewhere dangle. The new generation is what
// makes a FieldList look its names up again.
void ClientDataSet::clearFields()
{
    checkInactive();
    qDeleteAll(m_fields);
    m_fields.clear();
    fieldsChanged();
    layoutSlots();
}

// Entry i is the field whose m_slot is i, the same order in which a packed row holds its values.
// Calculated fields are left out, as they have no place there.
QList<Field*> ClientDataSet::storedFields() const
{
    return QList<Field*>(m_stored.begin(), m_stored.end());
}

void ClientDataSet::touch()
{
    // Unique over every set, like the fields' generation. Every write moves it, so each thread
    // takes its stamps in blocks instead of a locked increment at each.
    constexpr quint64 kBlock = quint64(1) << 16;
    // Relaxed order is enough, since the counter has only to give out distinct blocks. Stamps
    // taken on different threads say nothing about which write came first, so compare them for
    // equality.
    static std::atomic<quint64> blocks{0};
    thread_local quint64 next = 0;
    thread_local quint64 end = 0;
    // Both start at 0, so a thread's first call takes a block. The first block runs from 0 to
    // 65536 and gives stamps 1 to 65536, the next one starts at 65537; 0 is not given out.
    if (next == end) {
        next = blocks.fetch_add(kBlock, std::memory_order_relaxed);
        end = next + kBlock;
    }
    m_changeStamp = ++next;
}

void ClientDataSet::fieldsChanged()
{
    // Unique over every set, so that a set made where a freed one was never shares its value.
    static std::atomic<quint64> generations{0};
    // Both caches also remember names that were not found, and hold pointers to fields that may be
    // deleted by now, so they go together with the generation change.
    m_fieldByName.clear();
    m_fieldByLatin1.clear();
    m_fieldsGeneration = ++generations;
}

// Answers from a cache keyed by the spelling asked for; the first request for a spelling walks the
// fields and takes the first whose name matches by sameText.
Field* ClientDataSet::findField(const QString& name) const
{
    // Forms ask for the same names at every keystroke and line: each name is looked up once.
    const auto cached = m_fieldByName.constFind(name);
    if (cached != m_fieldByName.constEnd())
        return *cached;
    Field* found = nullptr;
    for (Field* f : m_fields)
        if (platform::sameText(f->fieldName(), name)) {
            found = f;
            break;
        }
    // A miss is stored as null, so asking again for an absent field costs no walk. fieldsChanged
    // clears it when the field list changes.
    m_fieldByName.insert(name, found);
    return found;
}

// A second cache for names given as literals: a hit builds no QString. On a miss the QString
// overload does the search and its answer, null included, is kept here under a copy of the name.
Field* ClientDataSet::findField(QLatin1StringView name) const
{
    const std::string_view key(name.data(), size_t(name.size()));
    const auto cached = m_fieldByLatin1.find(key);
    if (cached != m_fieldByLatin1.end())
        return cached->second;
    Field* found = findField(QString(name));
    m_fieldByLatin1.emplace(std::string(key), found);
    return found;
}

// The throwing form of findField, for names that must exist; call findField where an absent field
// is acceptable.
Field* ClientDataSet::fieldByName(QLatin1StringView name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

Field* ClientDataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

// Numbers the fields in two separate series: stored fields index the packed row and m_edit,
// calculated ones index the calculated values. Stored A, calculated B, stored C get slots 0, 0 and
// 1. A slot therefore means nothing without isCalculated. Kept sums are found by slot and are
// dropped first.
void ClientDataSet::layoutSlots()
{
    dropSums();
    m_stored.clear();
    m_layout.clear();
    m_calcCount = 0;
    for (int i = 0; i < m_fields.size(); ++i) {
        Field* f = m_fields[i];
        f->m_index = i;
        if (f->isCalculated()) {
            f->m_slot = m_calcCount++;
        } else {
            f->m_slot = int(m_stored.size());
            m_stored.push_back(f);
            m_layout.push_back(storageOf(f->kind()));
        }
    }
}

void ClientDataSet::dropDefaultFields()
{
    bool changed = false;
    // Walks backwards, so taking a field out does not shift the ones still to be looked at.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i) {
        if (!m_fields[i]->isPersistent()) {
            delete m_fields.takeAt(i);
            fieldsChanged();
            changed = true;
        }
    }
    if (changed)
        layoutSlots();
}

// Matches declared fields to the source's columns by name, adds a default field for each column
// left over, then works out which column fills each slot. It must run before rows are built, since
// it settles the layout they are packed in.
void ClientDataSet::bindFields(const QList<FieldDef>& defs, BindMode mode)
{
    dropDefaultFields();
    QHash<QString, int> byName;
    for (int i = 0; i < defs.size(); ++i)
        byName.insert(platform::upperAscii(defs[i].name), i);
    std::vector<bool> used(defs.size(), false);
    for (Field* f : m_fields) {
        if (f->isCalculated())
            continue;
        const int i = byName.value(platform::upperAscii(f->fieldName()), -1);
        if (i < 0) {
            // A created set has no source, so its fields need no column. Otherwise a Data field
            // must find one, while a field of another role may go without.
            if (f->role() == FieldRole::Data && mode != BindMode::Create)
                throw Error(QStringLiteral("Field '%1' not found").arg(f->fieldName()));
            continue;
        }
        used[i] = true;
        // Packet and Create modes leave the origin of a declared field as it was; default fields
        // take theirs from the definition in any mode.
        if (mode == BindMode::Database)
            f->setOrigin(defs[i].originTable, defs[i].originColumn);
        if (f->m_size == 0 && (f->kind() == FieldKind::WideString || f->kind() == FieldKind::String))
            f->m_size = defs[i].size; // a text field defined without a size takes the column's
    }
    for (int i = 0; i < defs.size(); ++i) {
        if (used[i])
            continue;
        const FieldDef& d = defs[i];
        Field* f = makeField(d.name, d.kind, d.size, FieldRole::Data, false);
        f->setRequired(d.required);
        f->setOrigin(d.originTable, d.originColumn);
    }
    // A field holding a date gives its mask to every box and grid cell it is typed in.
    for (Field* f : m_fields)
        if (f->isText() && f->editMask().isEmpty() && !f->isCalculated() &&
            (platform::isDateColumn(f->fieldName(), f->size()) || platform::isDateColumn(f->originColumn(), f->size())))
            f->setEditMask(platform::kDateMask);
    // The layout comes after the last field is added, because the two slot tables below are sized
    // and filled by m_stored.
    layoutSlots();
    m_slotSource.assign(m_stored.size(), -1);
    m_slotConvert.assign(m_stored.size(), false);
    for (size_t s = 0; s < m_stored.size(); ++s) {
        const int i = byName.value(platform::upperAscii(m_stored[s]->fieldName()), -1);
        // A slot with source -1 has no column behind it; setData fills it with NULL.
        m_slotSource[s] = i;
        // Values go through the field when its kind differs or it is narrower than the source.
        const int size = m_stored[s]->size();
        // A field of size 10 over a column of 20, or over one with size 0, is converted; over a
        // column of 10 and the same kind it is taken as it stands. A field without a size never
        // asks for conversion on account of width.
        m_slotConvert[s] =
            i >= 0 && (defs[i].kind != m_stored[s]->kind() || (size > 0 && (defs[i].size == 0 || defs[i].size > size)));
    }
}

// Guards changes to the field list: packed rows are read by slot number, so a new layout under
// loaded rows would misread them.
void ClientDataSet::checkInactive() const
{
    if (active())
        throw Error(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void ClientDataSet::checkActive() const
{
    if (!active())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

FieldList::FieldList(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        m_names.emplace_back(name);
}

// Looks the names up once per field generation and returns the same vector until the fields change
// or a different set is passed, as generations are unique over the sets. A name the set lacks
// stays in its place as null, so callers must check. The next refresh overwrites the returned
// vector.
const std::vector<Field*>& FieldList::of(const ClientDataSet& set)
{
    // The size test catches a list not filled yet, whatever its generation holds.
    if (m_generation != set.fieldsGeneration() || m_fields.size() != m_names.size()) {
        m_fields.clear();
        for (QLatin1StringView name : m_names)
            m_fields.push_back(set.findField(name));
        m_generation = set.fieldsGeneration();
    }
    return m_fields;
}

// --- source of rows -----------------------------------------------------------------------

void ClientDataSet::setProvider(Provider* provider)
{
    m_provider = provider;
}

// The set's own text wins over the provider's; with neither, the result is empty.
QString ClientDataSet::commandText() const
{
    if (!m_commandText.isEmpty() || !m_provider)
        return m_commandText;
    return m_provider->sql();
}

void ClientDataSet::setParam(const QString& name, const QVariant& value)
{
    // A known name has its value replaced in place, so the parameters keep their order and a name
    // occurs once.
    for (auto& p : m_params)
        if (platform::sameText(p.first, name)) {
            p.second = value;
            return;
        }
    m_params.append({name, value});
}

QVariant ClientDataSet::param(const QString& name) const
{
    for (const auto& p : m_params)
        if (platform::sameText(p.first, name))
            return p.second;
    // An unknown name gives an invalid QVariant, which reads as NULL.
    return {};
}

// --- open and close -------------------------------------------------------------------------

void ClientDataSet::openWith(const std::function<void()>& fill)
{
    // open, createDataSet and setData all become active here and differ in the fill they pass. On
    // an open set neither the fill nor any event runs.
    if (active())
        return;
    fire(beforeOpen);
    try {
        fill();
        // What the fill loaded is the base state, so the change log starts empty.
        m_changeCount = 0;
        m_nextLogSeq = 1;
        applyIndex();
    } catch (...) {
        // The state is still Inactive at this point, so dropping the reader, the rows and the
        // default fields leaves the set closed as it was. Handlers that fail after this block
        // leave it open.
        m_pending.reset();
        freeRows();
        dropDefaultFields();
        throw;
    }
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    m_modified = false;
    ++m_calcGeneration;
    // The cursor and end flags are set before the state, because the notification makes controls
    // read them.
    setState(DataSetState::Browse);
    notify(DataEvent::LayoutChange);
    notify(DataEvent::DataSetChange);
    fire(afterOpen);
    if (!m_view.empty())
        fire(afterScroll);
}

void ClientDataSet::open()
{
    if (active())
        return;
    if (!m_provider)
        throw Error(QStringLiteral("Missing data provider or data packet"));
    // Provider and SQL are fixed before BeforeOpen fires, so a handler that changes them affects
    // the next open. The parameters are read afterwards, so a handler can still set those for this
    // one.
    Provider* provider = m_provider;
    const QString sql = commandText();
    // Read once BeforeOpen has run: its handler may withhold the rows.
    openWith([&] {
        // Withheld rows ask for 0. Otherwise a packet size of 50 asks for 50, and a size of 0 or
        // less asks for -1, the value fetchAll also passes to get everything.
        const int firstRows = m_rowsWithheld ? 0 : m_packetRecords > 0 ? m_packetRecords : -1;
        m_pending = provider->fetchInto(*this, sql, m_params, firstRows);
        if (m_rowsWithheld)
            m_pending.reset();
    });
}

int ClientDataSet::readPending(int rows)
{
    // A result of 0 tells callers that nothing more came, and ends their search loops.
    if (!m_pending)
        return 0;
    bool more = false;
    std::vector<Row*> fetched;
    try {
        fetched = m_pending->read(*this, rows, more);
    } catch (...) {
        // A reader that failed is not asked again; the rows fetched before it stay in the set.
        m_pending.reset();
        throw;
    }
    if (!more)
        m_pending.reset();
    const int count = int(fetched.size());
    // Without an in-memory order the view is the load order, so the new rows go to its end.
    const int firstNew = int(m_view.size());
    m_view.reserve(m_view.size() + fetched.size());
    for (Row* r : fetched)
        m_view.push_back(r);
    // adoptRows empties the vector, so the count and the view entries had to be taken from it
    // first.
    adoptRows(fetched);
    // Earlier positions have not moved, so the key index needs just the new rows added.
    if (m_keyIndex.valid)
        keyIndexAdd(firstNew);
    if (count > 0) {
        ++m_calcGeneration;
        notify(DataEvent::RowsFetched, nullptr, count);
    }
    return count;
}

// Callable from const readers such as data and writeBinary: it brings in the rest of the rows but
// changes no value already held.
void ClientDataSet::readAllPending() const
{
    if (m_pending)
        const_cast<ClientDataSet*>(this)->readPending(-1);
}

int ClientDataSet::fetchMore(int rows)
{
    if (!active())
        return 0;
    // With rows given as 0, a packet size of 50 reads 50 more; if that is not positive either, the
    // rest is read.
    return readPending(rows > 0 ? rows : (m_packetRecords > 0 ? m_packetRecords : -1));
}

void ClientDataSet::fetchAll()
{
    if (active())
        readPending(-1);
}

// Opens an empty set whose columns are the declared fields alone; no definitions are passed, and
// Create mode keeps fields without a column from being refused.
void ClientDataSet::createDataSet()
{
    checkInactive();
    if (m_fields.isEmpty())
        throw Error(QStringLiteral("Field definitions required"));
    openWith([&] { bindFields({}, BindMode::Create); });
}

// A BeforeClose handler that throws keeps the set open, as nothing has been dropped by then.
void ClientDataSet::close()
{
    if (!active())
        return;
    fire(beforeClose);
    // Rows, the pending edit and the change log go without Cancel events.
    m_edit.clear();
    m_editCalc.clear();
    m_modified = false;
    m_pending.reset();
    // Rows go before the default fields, whose removal renumbers the slots that packed rows are
    // read by.
    freeRows();
    m_changeCount = 0;
    m_cur = -1;
    m_bof = m_eof = true;
    dropDefaultFields();
    setState(DataSetState::Inactive);
    notify(DataEvent::LayoutChange);
    notify(DataEvent::DataSetChange);
    fire(afterClose);
}

// Drops the rows without logging deletes, so a later applyUpdates has nothing to remove in the
// database. The set stays open, and rows not fetched yet are given up as well.
void ClientDataSet::emptyDataSet()
{
    checkActive();
    leaveRow();
    m_pending.reset();
    freeRows();
    m_changeCount = 0;
    m_cur = -1;
    m_bof = m_eof = true;
    ++m_calcGeneration;
    notify(DataEvent::DataSetChange);
}

void ClientDataSet::refresh()
{
    checkActive();
    leaveRow();
    // Reloading would lose logged changes, so they must be applied or cancelled first. leaveRow
    // has just posted a modified edit, so that counts too.
    if (m_changeCount > 0)
        throw Error(QStringLiteral("Must apply updates before refreshing data"));
    const int rec = recNo();
    close();
    open();
    // The position comes back by number, not by identity, and only within the rows read so far.
    // open already stands on row 1, so that needs no move.
    if (rec > 1 && rec <= recordCount())
        setRecNo(rec);
}

// Gives each row its id and appends it to the load order, then empties the caller's vector. Ids
// keep counting after a close, so a bookmark from before a reload matches none of the new rows.
// The view is left to the caller.
void ClientDataSet::adoptRows(std::vector<Row*>& rows)
{
    dropSums();
    m_rows.reserve(m_rows.size() + rows.size());
    for (Row* r : rows) {
        r->id = m_nextId++;
        m_rows.push_back(r);
    }
    rows.clear();
}

// Each list that points at rows is cleared before the pool, which owns them.
void ClientDataSet::freeRows()
{
    dropSums();
    dropKeyIndex();
    m_appliedUndo.clear();
    m_heldDeleted.clear(); // pool rows: the pool frees them
    m_rows.clear();
    m_view.clear();
    m_pool.clear();
}

// --- row storage ----------------------------------------------------------------------------

void ClientDataSet::rebuildView()
{
    // Rebuilds the view in load order without the logged deletes. The key index holds view
    // positions and cannot outlive this.
    dropSums();
    dropKeyIndex();
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (Row* r : m_rows)
        if (r->status != RowStatus::Deleted)
            m_view.push_back(r);
}

// Rebuilds and sorts the view, keeping the same row current. It runs on opening, on a change of
// index and in cancelUpdates; a row posted in between stays where it was entered until the next
// run.
void ClientDataSet::applyIndex()
{
    // Held by pointer, since sorting gives the row another position.
    Row* current = (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[m_cur] : nullptr;
    rebuildView();
    QString names = m_indexFields;
    IndexOptions options;
    if (!m_indexName.isEmpty()) {
        auto it = std::find_if(m_indexes.begin(), m_indexes.end(),
                               [&](const IndexDef& d) { return platform::sameText(d.name, m_indexName); });
        if (it == m_indexes.end())
            throw Error(QStringLiteral("Index '%1' not found").arg(m_indexName));
        names = it->fields;
        options = it->options;
    }
    const QStringList list = splitNames(names);
    // A sort needs the whole set: rows fetched later are appended to the end of the view and would
    // stand out of order.
    if (!list.isEmpty() && m_pending) {
        readAllPending();
        rebuildView();
    }
    if (!list.isEmpty()) {
        struct Key {
            int slot;
            Storage storage;
        };
        std::vector<Key> keys;
        for (const QString& n : list) {
            Field* f = fieldByName(n);
            // The comparison reads packed rows, where calculated values have no place.
            if (f->isCalculated())
                throw Error(QStringLiteral("Field '%1' cannot be used in an index").arg(n));
            // Slot and storage are looked up once here, so the comparison does no search by name.
            keys.push_back({f->m_slot, m_layout[f->m_slot]});
        }
        const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // The first field on which two rows differ decides; rows alike on each key compare as
        // equal.
        auto compare = [&](const Row* a, const Row* b) {
            for (const Key& k : keys) {
                const bool an = rowcodec::isNull(a->data, k.slot), bn = rowcodec::isNull(b->data, k.slot);
                int c = 0;
                if (an || bn) {
                    c = an == bn ? 0 : (an ? -1 : 1); // NULL first
                } else {
                    switch (k.storage) {
                    case Storage::Text:
                        c = rowcodec::compareText(rowcodec::text(a->data, k.slot), rowcodec::text(b->data, k.slot), cs);
                        break;
                    case Storage::Float: {
                        const double x = rowcodec::floatValue(a->data, k.slot),
                                     y = rowcodec::floatValue(b->data, k.slot);
                        c = x < y ? -1 : (x > y ? 1 : 0);
                        break;
                    }
                    case Storage::Bytes: {
                        const QVariant x = rowcodec::value(a->data, k.slot, k.storage);
                        const QVariant y = rowcodec::value(b->data, k.slot, k.storage);
                        c = x.toByteArray().compare(y.toByteArray());
                        break;
                    }
                    default: {
                        // Int, Bool and DateTime all order by their stored integer.
                        const qint64 x = rowcodec::intValue(a->data, k.slot), y = rowcodec::intValue(b->data, k.slot);
                        c = x < y ? -1 : (x > y ? 1 : 0);
                        break;
                    }
                    }
                }
                if (c != 0)
                    return options.descending ? c > 0 : c < 0;
            }
            return false;
        };
        // The stable sort leaves rows with equal keys in load order.
        std::stable_sort(m_view.begin(), m_view.end(), compare);
    }
    // If no row was current, the old position is clamped: 5 with three rows becomes 2, -1 with
    // rows becomes 0, and an empty view gives -1.
    m_cur =
        current ? viewIndexOf(current) : (m_view.empty() ? -1 : std::min(std::max(m_cur, 0), int(m_view.size()) - 1));
    ++m_calcGeneration;
}

// A linear search; null, or a row that is deleted or gone, gives -1.
int ClientDataSet::viewIndexOf(const Row* row) const
{
    auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// Takes the row out of the load order only. The caller must also take it out of the view and
// release it to the pool.
void ClientDataSet::removeFromRows(Row* row)
{
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end())
        m_rows.erase(it);
}

// A row gets its number at its first change and keeps it. Editing A, then B, then A again leaves A
// at 1, B at 2 and a change count of 2.
void ClientDataSet::logRow(Row* row)
{
    if (row->logSeq == 0) {
        row->logSeq = m_nextLogSeq++;
        ++m_changeCount;
    }
}

// The counterpart of logRow; the number given up is not handed out again before the log restarts.
void ClientDataSet::unlogRow(Row* row)
{
    if (row->logSeq != 0) {
        row->logSeq = 0;
        --m_changeCount;
    }
}

// The changed rows in the order of their first change, which need not be their order in m_rows.
// Logged deletes stay in m_rows and so are included.
std::vector<Row*> ClientDataSet::logOrder() const
{
    std::vector<Row*> out;
    out.reserve(size_t(m_changeCount));
    for (Row* r : m_rows)
        if (r->logSeq != 0)
            out.push_back(r);
    std::sort(out.begin(), out.end(), [](const Row* a, const Row* b) { return a->logSeq < b->logSeq; });
    return out;
}

// --- cell access ----------------------------------------------------------------------------

Row* ClientDataSet::activeRow() const
{
    // A scope row wins over the cursor, so field reads can be pointed at another row without
    // moving or raising events.
    if (m_scopeRow)
        return m_scopeRow;
    return (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[m_cur] : nullptr;
}

bool ClientDataSet::readingEditBuffer(const Row* row) const
{
    // The buffer belongs to the row under the cursor alone: with a scope on another row, reads
    // take that row's packed data even while an edit is open. The last test keeps a slot from
    // being looked up in an empty buffer.
    return isEditing() && m_cur >= 0 && m_cur < int(m_view.size()) && row == m_view[m_cur] && !m_edit.empty();
}

// Finds where a calculated value lives, computing it first if it is out of date. Null means there
// is no row or no calculated field. The pointer is good until the values are next rebuilt.
QVariant* ClientDataSet::calcSlot(const Field& f) const
{
    Row* r = activeRow();
    if (!r || m_calcCount == 0)
        return nullptr;
    // The edited row has its own calculated values, so cancelling an edit leaves those kept with
    // the row untouched.
    if (readingEditBuffer(r)) {
        if (m_editCalcStale)
            const_cast<ClientDataSet*>(this)->calcEditRow();
        auto& buf = const_cast<std::vector<QVariant>&>(m_editCalc);
        if (buf.size() != size_t(m_calcCount))
            buf.assign(size_t(m_calcCount), QVariant());
        return &buf[f.m_slot];
    }
    // The m_calcRow test lets the handler read other calculated fields of the row it is filling
    // without starting the computation again.
    if (r->calcGeneration != m_calcGeneration && m_calcRow != r)
        computeCalc(r);
    return r->calc ? &r->calc[f.m_slot] : nullptr;
}

// Clears the row's calculated values and lets onCalcFields fill them, with the set pointed at that
// row for the length of the call. Without a handler they stay NULL.
void ClientDataSet::computeCalc(Row* row) const
{
    auto* self = const_cast<ClientDataSet*>(this);
    if (!row->calc)
        row->calc = std::make_unique<QVariant[]>(size_t(m_calcCount));
    for (int i = 0; i < m_calcCount; ++i)
        row->calc[i] = QVariant();
    // Marked current before the handler runs, so its own reads and writes of calculated fields
    // find the row up to date.
    row->calcGeneration = m_calcGeneration;
    if (!onCalcFields)
        return;
    // State, scope and calculated row come back in this way even if the handler throws, or the set
    // would stay in CalcFields.
    Restore<DataSetState> state(self->m_state);
    Restore<DataSetState> saved(self->m_savedState);
    Restore<Row*> scope(self->m_scopeRow);
    Restore<int> scopeIndex(self->m_scopeIndex);
    Restore<Row*> calc(self->m_calcRow);
    // A computation started inside another one must not record CalcFields as the state to
    // remember, so the outermost one alone saves it.
    if (self->m_state != DataSetState::CalcFields)
        self->m_savedState = self->m_state;
    self->m_state = DataSetState::CalcFields;
    if (self->m_scopeRow != row) {
        const bool current = m_cur >= 0 && m_cur < int(m_view.size()) && m_view[m_cur] == row;
        self->m_scopeIndex = current ? m_cur : -1; // else recNo() looks it up when asked
    }
    self->m_scopeRow = row;
    self->m_calcRow = row;
    self->onCalcFields(*self);
}

void ClientDataSet::calcEditRow()
{
    // Cleared before the handler runs: its writes go through calcSlot, which would otherwise call
    // this method again.
    m_editCalcStale = false;
    m_editCalc.assign(size_t(m_calcCount), QVariant());
    if (!onCalcFields || m_calcCount == 0 || m_cur < 0)
        return;
    Restore<DataSetState> state(m_state);
    Restore<DataSetState> saved(m_savedState);
    Restore<Row*> scope(m_scopeRow);
    Restore<int> scopeIndex(m_scopeIndex);
    Restore<Row*> calc(m_calcRow);
    if (m_state != DataSetState::CalcFields)
        m_savedState = m_state;
    m_state = DataSetState::CalcFields;
    // Unlike computeCalc, the row is the one under the cursor, so the handler sees the values
    // being typed.
    m_scopeRow = m_view[m_cur];
    m_scopeIndex = m_cur;
    m_calcRow = m_scopeRow;
    onCalcFields(*this);
}

// Looks in the order calculated value, edit buffer, packed row. A closed set or no active row
// gives an invalid QVariant.
QVariant ClientDataSet::readValue(const Field& f) const
{
    if (!active())
        return {};
    if (f.isCalculated()) {
        const QVariant* v = calcSlot(f);
        return v ? *v : QVariant();
    }
    const Row* r = activeRow();
    if (!r)
        return {};
    if (readingEditBuffer(r))
        return m_edit[f.m_slot];
    return rowcodec::value(r->data, f.m_slot, m_layout[f.m_slot]);
}

// Points at a value held outside the packed row, that is, a calculated one or one being edited.
// Null covers a closed set and no row as well as a value to be read from the packed row, so the
// caller has to tell these apart. Do not keep the pointer across a write.
const QVariant* ClientDataSet::valueElsewhere(const Field& f) const
{
    if (!active())
        return nullptr;
    if (f.isCalculated())
        return calcSlot(f);
    const Row* r = activeRow();
    return r && readingEditBuffer(r) ? &m_edit[f.m_slot] : nullptr;
}

bool ClientDataSet::readIsNull(const Field& f) const
{
    if (const QVariant* v = editedValue(f))
        return v->isNull();
    // A closed set, no active row and a calculated field without a value all count as NULL.
    if (!active())
        return true;
    if (f.isCalculated()) {
        const QVariant* v = calcSlot(f);
        return !v || v->isNull();
    }
    const Row* r = activeRow();
    if (!r)
        return true;
    if (readingEditBuffer(r))
        return m_edit[f.m_slot].isNull();
    return rowcodec::isNull(r->data, f.m_slot);
}

// The value as last loaded or applied, whatever was posted or typed since. For a price loaded as
// 10, posted as 12 and now typed as 15, this gives 10 while readValue gives 15. A row the database
// does not have yet gives NULL.
QVariant ClientDataSet::readOldValue(const Field& f) const
{
    const Row* r = activeRow();
    if (!active() || !r || f.isCalculated())
        return readValue(f);
    if (r->status == RowStatus::Modified || r->status == RowStatus::Deleted)
        return rowcodec::value(r->original, f.m_slot, m_layout[f.m_slot]);
    if (r->status == RowStatus::Inserted || r->pending)
        return {};
    return rowcodec::value(r->data, f.m_slot, m_layout[f.m_slot]);
}

void ClientDataSet::writeValue(Field& f, QVariant raw)
{
    // While calculated fields are being worked out, those are the only ones that can be written.
    // The write skips validation, onChange and the notification.
    if (m_state == DataSetState::CalcFields) {
        if (!f.isCalculated())
            throw Error(QStringLiteral("Dataset not in edit or insert mode"));
        if (QVariant* slot = calcSlot(f))
            *slot = f.convert(raw);
        touch();
        return;
    }
    if (!isEditing())
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.readOnly() || f.isCalculated())
        throw Error(platform::readOnlyMessage(f.displayLabel()));
    // A value already of the field's kind is moved in without conversion.
    QVariant value = f.holdsOwnKind(raw) ? std::move(raw) : f.convert(raw);
    const int slot = f.m_slot;
    if (f.onValidate) {
        // The validator reads the proposed value through the field.
        QVariant old = std::exchange(m_edit[slot], value);
        touch();
        try {
            f.onValidate(f);
        } catch (...) {
            // The validator may have closed the set or ended the edit, which empties m_edit, so
            // the slot is checked before the old value goes back.
            if (size_t(slot) < m_edit.size())
                m_edit[slot] = std::move(old);
            throw;
        }
        if (size_t(slot) >= m_edit.size() || !isEditing())
            return; // the validator ended the edit itself
        // The validator's own write has already gone through written. With "ab " typed and "ab"
        // stored by the validator, going on would announce the change a second time.
        if (m_edit[slot] != value)
            return; // the validator stored an amended value itself, as a trimmed code
    } else {
        m_edit[slot].swap(value);
    }
    written(f);
}

void ClientDataSet::writeFloat(Field& f, double v)
{
    // The figures of a line are written a dozen times a line: a double goes where a double was,
    // without the variants and the conversion of the general way. Anything else takes that way.
    if (f.kind() != FieldKind::Float || f.onValidate || f.readOnly() || f.isCalculated() ||
        (m_state != DataSetState::Edit && m_state != DataSetState::Insert) || size_t(f.m_slot) >= m_edit.size()) {
        writeValue(f, QVariant(v));
        return;
    }
    QVariant& held = m_edit[size_t(f.m_slot)];
    // The number is written in place only into an unshared double that is not NULL. Shared storage
    // would change the other copies too, and a NULL variant would keep its null mark beside the
    // new number.
    if (held.metaType() == QMetaType::fromType<double>() && held.isDetached() && !held.isNull())
        *static_cast<double*>(const_cast<void*>(held.constData())) = v;
    else
        held = QVariant(v);
    written(f);
}

// The common end of a write. The row counts as modified before onChange runs, and the controls
// hear last, once onChange has had the chance to set dependent fields.
void ClientDataSet::written(Field& f)
{
    touch();
    m_modified = true;
    if (f.onChange)
        f.onChange(f);
    // Calculated values of the edited row are computed when next read: a line that sets a dozen
    // fields computes them once.
    if (isEditing() && m_calcCount > 0)
        m_editCalcStale = true;
    notify(DataEvent::FieldChange, &f);
}

// --- state and notification -----------------------------------------------------------------

void ClientDataSet::setState(DataSetState s)
{
    // Setting the same state again is silent and does not move the change stamp.
    if (m_state == s)
        return;
    m_state = s;
    touch();
    notify(DataEvent::UpdateState);
}

// Folds an event into one of three flags, which enableControls plays back once each. Twenty
// inserted rows become a single refresh. UpdateRecord is dropped, since it asks for typing at that
// moment and has no use later.
void ClientDataSet::holdBack(DataEvent event)
{
    if (event == DataEvent::UpdateState)
        m_pendingState = true;
    else if (event == DataEvent::LayoutChange)
        m_pendingLayout = true;
    else if (event != DataEvent::UpdateRecord) // a field's change comes here only without its field
        m_pendingRefresh = true;
}

void ClientDataSet::dispatch(DataEvent event, Field* field, int info)
{
    // A copy, as a source may come or go while it hears the event; const, so it stays shared.
    const QList<DataSource*> sources = m_sources;
    for (DataSource* s : sources)
        s->dataEvent(event, field, info);
}

void ClientDataSet::disableControls()
{
    // What a control still holds for the row being edited (a grid cell's open editor) goes into it
    // while the controls can still hear: a quiet set would post or leave the row without it.
    if (m_disableCount == 0)
        updateRecord();
    ++m_disableCount;
}

void ClientDataSet::enableControls()
{
    // Calls nest: the last matching enable releases the events, and one without a disable before
    // it does nothing.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    const QScopedValueRollback<bool> releasing(m_releasing, true);
    if (m_pendingState)
        notify(DataEvent::UpdateState);
    if (m_pendingLayout)
        notify(DataEvent::LayoutChange);
    std::vector<Field*> fields;
    // The list is taken over before it is played back, so fields written by a handler meanwhile
    // start a list of their own.
    fields.swap(m_pendingFields);
    ++m_pendingRound;
    // A full refresh covers the single fields, so they are announced one by one only if neither a
    // refresh nor a new layout is due.
    if (m_pendingRefresh || m_pendingLayout)
        notify(DataEvent::DataSetChange);
    else
        for (Field* f : fields)
            notify(DataEvent::FieldChange, f);
    m_pendingState = m_pendingLayout = m_pendingRefresh = false;
    // The list keeps its room for the next line, unless a handler began another list meanwhile.
    if (m_pendingFields.empty()) {
        fields.clear();
        m_pendingFields.swap(fields);
    }
}

void ClientDataSet::addSource(DataSource* s)
{
    // Adding a source twice has no effect, or it would hear each event twice.
    if (!m_sources.contains(s))
        m_sources.append(s);
}

void ClientDataSet::removeSource(DataSource* s)
{
    m_sources.removeAll(s);
}

void ClientDataSet::checkCanModify() const
{
    if (m_readOnly)
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
}

// --- navigation -----------------------------------------------------------------------------

int ClientDataSet::recordCount() const
{
    // Counts the rows fetched so far, including a new row not posted yet; rows still with the
    // reader are not in it.
    return active() ? int(m_view.size()) : 0;
}

int ClientDataSet::recNo() const
{
    if (!active())
        return 0;
    if (m_scopeRow) {
        // The remembered index may be -1, or be out of step after rows moved, so it is trusted
        // only if the row still stands there; otherwise the row is searched.
        if (m_scopeIndex >= 0 && m_scopeIndex < int(m_view.size()) && m_view[m_scopeIndex] == m_scopeRow)
            return m_scopeIndex + 1;
        const int i = viewIndexOf(m_scopeRow);
        return i < 0 ? 0 : i + 1;
    }
    return m_cur < 0 ? 0 : m_cur + 1;
}

// Counts from 1, and a number out of range is ignored, leaving an open edit as it is.
void ClientDataSet::setRecNo(int recNo)
{
    checkActive();
    // With 50 rows read, asking for row 70 fetches at least the 20 still lacking, as far as the
    // reader has them.
    if (recNo > int(m_view.size()) && m_pending)
        readPending(recNo - int(m_view.size()));
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    // The row asked for is the one standing there now: leaving the current row may give it up (a new
    // row left untouched), which moves the rows after it up by one.
    const Row* target = m_view[size_t(recNo - 1)];
    leaveRow();
    const int at = viewIndexOf(target);
    // An untouched new row at index 2 and a target at index 4: cancelling moves the target to 3
    // and leaves the cursor at 2, so the move is by 1. If the target itself was given up, a move
    // by 0 keeps the cursor and still raises the scroll events.
    moveBy(at < 0 ? 0 : at - m_cur);
}

void ClientDataSet::first()
{
    checkActive();
    // The edit is settled before anything moves; if its post throws, the cursor stays on the row.
    leaveRow();
    fire(beforeScroll);
    const int old = m_cur;
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify(DataEvent::DataSetScroll, nullptr, m_cur - old);
    fire(afterScroll);
}

void ClientDataSet::last()
{
    checkActive();
    leaveRow();
    // Without this the cursor would stop at the last row fetched, not the last of the set.
    readPending(-1);
    fire(beforeScroll);
    const int old = m_cur;
    // An empty view gives -1, the cursor's value for no row.
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    notify(DataEvent::DataSetScroll, nullptr, m_cur - old);
    fire(afterScroll);
}

// Moves by view positions, stops at either end, and returns the distance really covered.
int ClientDataSet::moveBy(int distance)
{
    checkActive();
    leaveRow();
    fire(beforeScroll);
    // At index 48 of 50 rows, a move by 5 lacks 4 rows; with a packet size of 20 it fetches 20, so
    // short steps do not ask the reader each time.
    if (distance > 0 && m_cur + distance >= int(m_view.size()) && m_pending)
        readPending(std::max(m_cur + distance + 1 - int(m_view.size()), m_packetRecords));
    const int n = int(m_view.size());
    const int old = m_cur;
    if (n == 0) {
        m_bof = m_eof = true;
    } else if (distance > 0) {
        m_bof = false;
        // At index 8 of 10 rows, a move by 5 stops at 9, sets m_eof and returns 1. Landing exactly
        // on the last row leaves m_eof false, so a loop that runs until the end still handles that
        // row.
        if (m_cur + distance >= n) {
            m_cur = n - 1;
            m_eof = true;
        } else {
            m_cur += distance;
            m_eof = false;
        }
    } else if (distance < 0) {
        m_eof = false;
        if (m_cur + distance < 0) {
            m_cur = 0;
            m_bof = true;
        } else {
            m_cur += distance;
            m_bof = false;
        }
    }
    // Sources hear of a scroll only if the cursor moved; AfterScroll fires either way.
    if (m_cur != old)
        notify(DataEvent::DataSetScroll, nullptr, m_cur - old);
    fire(afterScroll);
    return m_cur - old;
}

// Finds the first row whose fields equal the given values and moves there. Exact searches on
// stored text fields use the key index, and the others scan row by row. If nothing matches, the
// cursor stays, though BeforeScroll has fired and an open edit has been settled.
bool ClientDataSet::locate(const QString& fieldNames, const QVariant& values, LocateOptions options)
{
    checkActive();
    fire(beforeScroll);
    leaveRow();
    const QStringList names = splitNames(fieldNames);
    QVariantList wanted;
    // One field may come with a plain value; several need a list. A plain value given for several
    // fields fails the count below.
    if (names.size() > 1 || values.typeId() == QMetaType::QVariantList)
        wanted = values.toList();
    else
        wanted << values;
    if (names.isEmpty() || wanted.size() != names.size())
        throw Error(QStringLiteral("Locate needs one value for each field"));
    struct Key {
        Field* field;
        bool wantNull;
        bool asText; ///< compared as text (text fields), else by typed value
        QByteArray text;
        QVariant value;
    };
    std::vector<Key> keys;
    for (int i = 0; i < names.size(); ++i) {
        Field* f = fieldByName(names[i]);
        // The wanted values are prepared once: text as UTF-8, to compare with packed text
        // directly, and others converted to the field's kind, so that a typed "5" can match a
        // number.
        Key k{f, wanted[i].isNull(), f->isText(), QByteArray(), QVariant()};
        if (!k.wantNull) {
            if (k.asText)
                k.text = wanted[i].toString().toUtf8();
            else
                k.value = f->convert(wanted[i]);
        }
        keys.push_back(k);
    }
    int found = -1;
    // Exact text keys are found through a hash of the keys, so repeated look-ups stay cheap.
    const bool byKey =
        !options.caseInsensitive && !options.partialKey && std::all_of(keys.begin(), keys.end(), [](const Key& k) {
            // A calculated field has no packed value to build a key from, so it sends the search
            // to the scan.
            return k.asText && !k.field->isCalculated() && k.field->m_slot >= 0;
        });
    if (byKey) {
        const QString fields = names.join(';').toUpper();
        // The index is reused for the same fields in the same order, whatever the case of the
        // names; "A;B" after "B;A" builds it anew.
        if (!m_keyIndex.valid || m_keyIndex.fields != fields) {
            m_keyIndex.fields = fields;
            m_keyIndex.keySlots.clear();
            for (const Key& k : keys)
                m_keyIndex.keySlots.push_back(k.field->m_slot);
            m_keyIndex.first.clear();
            m_keyIndex.valid = true;
            keyIndexAdd(0);
        }
        QByteArray wantedKey;
        // Must build exactly the bytes rowKey builds: "A1" and NULL become \2 A1 \0 \1 \0.
        // Changing one means changing the other.
        for (const Key& k : keys) {
            wantedKey += k.wantNull ? '\1' : '\2';
            wantedKey += k.text;
            wantedKey += '\0';
        }
        // Each miss fetches another packet, whose rows readPending adds to the index, until the
        // key turns up or no more rows come.
        for (;;) {
            const auto it = m_keyIndex.first.constFind(wantedKey);
            if (it != m_keyIndex.first.cend()) {
                found = it.value();
                break;
            }
            if (!m_pending || readPending(m_packetRecords) == 0)
                break;
        }
    }
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](const Key& k) {
        // NULL matches a wanted NULL and nothing else; an empty text is a value of its own.
        if (k.field->isNull())
            return k.wantNull;
        if (k.wantNull)
            return false;
        if (!k.asText)
            return k.field->value() == k.value;
        const Row* r = activeRow();
        QByteArray holder;
        QByteArrayView have;
        // Text that is not in the packed row is converted, and holder keeps those bytes alive
        // while have points at them.
        if (k.field->isCalculated() || readingEditBuffer(r)) {
            holder = k.field->asString().toUtf8();
            have = holder;
        } else {
            have = rowcodec::text(r->data, k.field->m_slot);
        }
        return options.partialKey ? rowcodec::startsWithText(have, k.text, cs)
                                  : rowcodec::compareText(have, k.text, cs) == 0;
    };
    for (int i = 0; !byKey && found < 0; ++i) {
        // The rows not read yet are searched too.
        if (i == int(m_view.size()) && !(m_pending && readPending(m_packetRecords) > 0))
            break;
        // Points the field reads at row i for one comparison, without moving the cursor or raising
        // events.
        RowScope scope(*this, i);
        if (std::all_of(keys.begin(), keys.end(), matches))
            found = i;
    }
    if (found < 0)
        return false;
    const int old = m_cur;
    m_cur = found;
    m_bof = m_eof = false;
    notify(DataEvent::DataSetScroll, nullptr, m_cur - old);
    fire(afterScroll);
    return true;
}

// Builds a row's key from its posted values. The leading mark tells NULL from empty text, and the
// closing zero keeps "AB","C" apart from "A","BC". The slots must hold text, which locate makes
// sure of when it sets them.
QByteArray ClientDataSet::rowKey(const Row* row) const
{
    QByteArray key;
    for (int slot : m_keyIndex.keySlots) {
        if (rowcodec::isNull(row->data, slot)) {
            key += '\1';
            key += '\0';
            continue;
        }
        key += '\2';
        key += rowcodec::text(row->data, slot);
        key += '\0';
    }
    return key;
}

// Adds the rows from a position onward. The first row with a key keeps the entry, so a search
// finds the earliest duplicate just as a scan would. A new row not posted yet is skipped, and
// storeEdit adds it later.
void ClientDataSet::keyIndexAdd(int from)
{
    for (int i = from; i < int(m_view.size()); ++i)
        if (!m_view[i]->pending) {
            const QByteArray key = rowKey(m_view[i]);
            if (!m_keyIndex.first.contains(key))
                m_keyIndex.first.insert(key, i);
        }
}

Bookmark ClientDataSet::bookmark() const
{
    const Row* r = (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[m_cur] : nullptr;
    // A bookmark is the row's id, not its position, so it survives sorting. 0 stands for no row,
    // or for a new row not posted yet.
    return r && !r->pending ? r->id : 0;
}

// Looks in the view, so a bookmark on a row deleted since is no longer valid even while its delete
// waits in the log.
bool ClientDataSet::bookmarkValid(Bookmark bookmark) const
{
    if (bookmark == 0)
        return false;
    return std::any_of(m_view.begin(), m_view.end(), [&](const Row* r) { return r->id == bookmark; });
}

void ClientDataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    // Leaving the row may post or remove one, so the search comes after it.
    leaveRow();
    auto it = std::find_if(m_view.begin(), m_view.end(), [&](const Row* r) { return r->id == bookmark; });
    if (bookmark == 0 || it == m_view.end())
        throw Error(QStringLiteral("Record not found"));
    fire(beforeScroll);
    // A handler may have changed the rows; look again.
    it = std::find_if(m_view.begin(), m_view.end(), [&](const Row* r) { return r->id == bookmark; });
    const int old = m_cur;
    // If a handler took the row away, the cursor stays where it is.
    if (it != m_view.end())
        m_cur = int(it - m_view.begin());
    m_bof = m_eof = false;
    notify(DataEvent::DataSetScroll, nullptr, m_cur - old);
    fire(afterScroll);
}

// Redirects field reads to the given view row for its lifetime and keeps the former scope, so
// scopes can be nested. A bad index throws before anything is changed.
ClientDataSet::RowScope::RowScope(ClientDataSet& set, int index)
    : m_set(set), m_saved(set.m_scopeRow), m_savedIndex(set.m_scopeIndex)
{
    if (index < 0 || index >= int(set.m_view.size()))
        throw Error(QStringLiteral("Record not found"));
    set.m_scopeRow = set.m_view[index];
    set.m_scopeIndex = index;
}

// Puts back the scope found on entry, so nested scopes must end in reverse order, as local
// variables do.
ClientDataSet::RowScope::~RowScope()
{
    m_set.m_scopeRow = m_saved;
    m_set.m_scopeIndex = m_savedIndex;
}

// --- sums -----------------------------------------------------------------------------------

namespace {

// The kinds whose totals are kept; a field of any other storage is added up row by row.
bool summedStorage(Storage s)
{
    return s == Storage::Int || s == Storage::Float;
}

// NULL counts as 0 both when added and when taken away, so a kept total stays in balance.
double storedNumber(const PackedRow& data, int slot, Storage storage)
{
    if (rowcodec::isNull(data, slot))
        return 0;
    return storage == Storage::Int ? double(rowcodec::intValue(data, slot)) : rowcodec::floatValue(data, slot);
}

} // namespace

// Adds a field over the view. The total of a stored number is computed at the first request and
// then kept up by keepSums, so asking again costs no pass over the rows.
double ClientDataSet::sum(const Field& field) const
{
    if (!active())
        return 0;
    const bool kept = !field.isCalculated() && &field == m_stored.at(size_t(field.m_slot)) &&
                      summedStorage(m_layout[size_t(field.m_slot)]);
    if (!kept) {
        // Calculated and text fields are read row by row, as a control would.
        ExactSum s;
        auto& self = const_cast<ClientDataSet&>(*this);
        for (int i = 0; i < int(m_view.size()); ++i) {
            // The scope makes the field read row i; for the row under edit that means the values
            // being typed.
            RowScope scope(self, i);
            s.add(field.asFloat());
        }
        return s.value();
    }
    const int slot = field.m_slot;
    const Storage storage = m_layout[size_t(slot)];
    auto it = std::find_if(m_sums.begin(), m_sums.end(), [&](const KeptSum& k) { return k.slot == slot; });
    if (it == m_sums.end()) {
        KeptSum k{slot, {}};
        for (const Row* r : m_view)
            if (!r->pending)
                k.sum.add(storedNumber(r->data, slot, storage));
        m_sums.push_back(std::move(k));
        it = m_sums.end() - 1;
    }
    if (!isEditing() || m_cur < 0 || size_t(slot) >= m_edit.size())
        return it->sum.value();
    // The row being edited counts with what it holds now.
    ExactSum s = it->sum;
    // With 100 kept, 10 stored in this row and 15 typed, the result is 105; a new row has nothing
    // to take away. This works on a copy, so the kept total still holds posted values after a
    // cancel.
    const Row* r = m_view[size_t(m_cur)];
    if (!r->pending)
        s.remove(storedNumber(r->data, slot, storage));
    const QVariant& edited = m_edit[size_t(slot)];
    s.add(edited.isNull() ? 0 : storage == Storage::Int ? double(edited.toLongLong()) : edited.toDouble());
    return s.value();
}

// Adds or takes away one row's share of each kept total. A change needs both calls, the old data
// out and the new data in, before the row's data is replaced.
void ClientDataSet::keepSums(const PackedRow& data, bool add)
{
    for (KeptSum& k : m_sums) {
        const double v = storedNumber(data, k.slot, m_layout[size_t(k.slot)]);
        add ? k.sum.add(v) : k.sum.remove(v);
    }
}

// --- editing --------------------------------------------------------------------------------

void ClientDataSet::updateRecord()
{
    if (isEditing())
        notify(DataEvent::UpdateRecord);
}

void ClientDataSet::leaveRow()
{
    // Settles an open edit before the cursor or the view may change. The controls hand in their
    // typing first, since that can turn an untouched row into a modified one. An untouched new row
    // disappears here; a post that throws stops the caller's move.
    if (!isEditing())
        return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

void ClientDataSet::checkBrowseMode()
{
    checkActive();
    leaveRow();
}

void ClientDataSet::insert()
{
    doInsert(false);
}

void ClientDataSet::append()
{
    // The new row goes after the last row, so the rows not read yet come first.
    if (m_pending && active())
        readPending(-1);
    doInsert(true);
}

void ClientDataSet::doInsert(bool append)
{
    checkActive();
    checkCanModify();
    leaveRow();
    fire(beforeInsert);
    fire(beforeScroll);

    // Kept so that the cursor and end flags can go back if onNewRecord refuses the row.
    const int oldCur = m_cur;
    const bool oldBof = m_bof, oldEof = m_eof;
    Row* row = m_pool.make();
    // A pending row stands in the view, but sums, key index, packets and change log pass over it
    // until storeEdit posts it.
    row->pending = true;
    row->id = m_nextId++;
    // The row goes before the current one: with the cursor at 2 it takes position 2 and the old
    // row moves to 3. Appending, or having no current row, puts it at the end.
    const int pos = (append || m_cur < 0) ? int(m_view.size()) : m_cur;
    if (pos < int(m_view.size())) {
        // In the load order it also goes right before that neighbour, whose place there may differ
        // from the view's when an index is in use.
        auto it = std::find(m_rows.begin(), m_rows.end(), m_view[pos]);
        m_rows.insert(it, row);
    } else {
        m_rows.push_back(row);
    }
    // Rows after the new one move: their keys' positions and calculated values (a line number)
    // are stale. A row at the end moves nothing, so a long document's lines keep theirs.
    const bool othersMove = pos < int(m_view.size());
    if (othersMove) {
        dropKeyIndex();
        ++m_calcGeneration;
    }
    m_view.insert(m_view.begin() + pos, row);
    m_cur = pos;
    m_bof = m_eof = false;
    // The previous row's values go; the room they took stays for this one's.
    m_edit.clear();
    m_edit.resize(m_stored.size());
    // The preset values are held by slot, so they apply only while the field list is the one they
    // were given for.
    if (m_newRowValuesOf == m_fieldsGeneration)
        for (const auto& [slot, value] : m_newRowValues)
            m_edit[size_t(slot)] = value;
    m_modified = false;
    m_editCalc.clear();
    m_editCalc.resize(size_t(m_calcCount));
    m_editCalcStale = m_calcCount > 0;
    setState(DataSetState::Insert);
    notify(DataEvent::RowInserted, nullptr, pos);
    notify(DataEvent::DataSetChange);
    try {
        fire(onNewRecord);
    } catch (...) {
        // The new row goes away and the previous row is current again.
        const int at = viewIndexOf(row);
        if (at >= 0)
            m_view.erase(m_view.begin() + at);
        // The sources have heard of the row already, so after the removal they are told RowRemoved
        // below.
        removeFromRows(row);
        m_pool.release(row);
        m_edit.clear();
        m_editCalc.clear();
        m_modified = false;
        m_cur = m_view.empty() ? -1 : std::min(oldCur, int(m_view.size()) - 1);
        m_bof = oldBof;
        m_eof = oldEof;
        ++m_calcGeneration;
        setState(DataSetState::Browse);
        notify(DataEvent::RowRemoved, nullptr, at);
        notify(DataEvent::DataSetChange);
        throw;
    }
    // Values filled in by onNewRecord do not count as typing, so a new row left untouched is
    // cancelled by leaveRow, not posted.
    m_modified = false;
    fire(afterInsert);
    fire(afterScroll);
}

void ClientDataSet::setNewRowValues(const std::vector<std::pair<Field*, QVariant>>& values)
{
    m_newRowValues.clear();
    for (const auto& [field, value] : values) {
        if (!field || field->dataSet() != this || field->isCalculated() || field->m_slot < 0)
            throw Error(QStringLiteral("A new row's value needs a stored field of the set"));
        // Converted now, so a value the field refuses fails here and not at the next insert.
        m_newRowValues.emplace_back(field->m_slot, field->convert(value));
    }
    m_newRowValuesOf = m_fieldsGeneration;
}

// Puts values the database already holds into the current row without making them a change: no
// edit state, no log number and no post events.
void ClientDataSet::takeStoredValues(const std::vector<std::pair<Field*, QVariant>>& values)
{
    checkActive();
    if (isEditing() || m_view.empty())
        throw Error(QStringLiteral("Stored values are taken by a row in browse state"));
    Row* r = m_view[m_cur];
    std::vector<QVariant> now;
    std::vector<QVariant> original;
    rowcodec::unpack(r->data, m_layout, now);
    // A row with changes not yet applied keeps them; only what the database holds is taken.
    const bool logged = r->status == RowStatus::Modified;
    if (logged)
        rowcodec::unpack(r->original, m_layout, original);
    for (const auto& [field, value] : values) {
        if (!field || field->dataSet() != this || field->isCalculated() || field->m_slot < 0)
            throw Error(QStringLiteral("Stored values are taken by stored fields of the set"));
        now[size_t(field->m_slot)] = field->convert(value);
        // A modified row gets the value in its original too, so these fields no longer count as
        // the user's change, while its other changes stay.
        if (logged)
            original[size_t(field->m_slot)] = now[size_t(field->m_slot)];
    }
    PackedRow after = rowcodec::pack(m_layout, now.data());
    // rowKey reads the row's own data, so the new data is swapped in for the comparison and out
    // again. The index survives if no key field changed.
    if (m_keyIndex.valid) {
        const QByteArray before = rowKey(r);
        std::swap(r->data, after);
        const bool sameKey = rowKey(r) == before;
        std::swap(r->data, after);
        if (!sameKey)
            dropKeyIndex();
    }
    keepSums(r->data, false);
    keepSums(after, true);
    r->data = std::move(after);
    if (logged)
        r->original = rowcodec::pack(m_layout, original.data());
    // openWith moves the set's generation on, so 0 marks the calculated values as out of date.
    r->calcGeneration = 0;
    touch();
    for (const auto& [field, value] : values)
        notify(DataEvent::FieldChange, field);
}

void ClientDataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    // Editing an empty set starts a new row.
    if (m_view.empty()) {
        doInsert(false);
        return;
    }
    checkCanModify();
    fire(beforeEdit);
    Row* r = m_view[m_cur];
    rowcodec::unpack(r->data, m_layout, m_edit);
    m_editCalc.assign(size_t(m_calcCount), QVariant());
    if (m_calcCount > 0) {
        // The buffer starts with the values calculated from the stored row, so the first read of
        // the edit needs no computation.
        if (r->calcGeneration != m_calcGeneration)
            computeCalc(r);
        for (int i = 0; i < m_calcCount; ++i)
            m_editCalc[i] = r->calc[i];
    }
    m_editCalcStale = false;
    m_modified = false;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChange);
    fire(afterEdit);
}

// Packs the typed values into the current row and sets its status and log number. It must run
// while the state still tells Insert from Edit.
void ClientDataSet::storeEdit(const std::vector<QVariant>& values)
{
    Row* r = m_view[m_cur];
    if (m_state == DataSetState::Insert) {
        r->data = rowcodec::pack(m_layout, values.data());
        keepSums(r->data, true);
        r->pending = false;
        r->status = RowStatus::Inserted;
        logRow(r);
        if (m_keyIndex.valid)
            keyIndexAdd(m_cur); // a row inserted before others already dropped the index
    } else {
        PackedRow after = rowcodec::pack(m_layout, values.data());
        bool changed = false;
        // An edit that ends with the values it began with leaves data, status and log alone, so
        // there is nothing to apply for it.
        for (int i = 0; i < int(m_layout.size()) && !changed; ++i)
            changed = !rowcodec::sameValue(after, r->data, i);
        if (changed && m_keyIndex.valid) {
            const QByteArray before = rowKey(r);
            std::swap(r->data, after);
            const bool sameKey = rowKey(r) == before;
            std::swap(r->data, after);
            if (!sameKey)
                dropKeyIndex();
        }
        if (changed) {
            // The original is taken at the first change only: 10 edited to 12 and then to 15 keeps
            // 10. An inserted row keeps its status, as the database has no earlier version.
            if (r->status == RowStatus::Unchanged) {
                r->original = r->data;
                r->status = RowStatus::Modified;
            }
            keepSums(r->data, false);
            keepSums(after, true);
            r->data = std::move(after);
            logRow(r);
        }
    }
    r->calcGeneration = 0;
    m_editCalc.clear();
    m_modified = false;
}

// Checks and stores the edit, then tells the sources and afterPost. If one of those throws before
// the row has been written, the row and the typed values go back to how they were and the edit
// stays open.
void ClientDataSet::post()
{
    checkActive();
    if (!isEditing())
        return;
    updateRecord();
    fire(beforePost);
    if (!isEditing())
        return; // the handler posted or cancelled by itself
    for (Field* f : m_fields) {
        if (!f->required() || f->isCalculated())
            continue;
        // Checked after BeforePost, so that handler can still fill a required field. The first one
        // found empty gets the focus.
        if (isEmptyValue(m_edit[f->m_slot])) {
            f->focusControl();
            throw Error(platform::requiredMessage(f->displayLabel()));
        }
    }
    Row* r = m_view[m_cur];
    const DataSetState was = m_state;
    // The typed values are kept aside, not copied: they come back should the save after the post fail.
    std::vector<QVariant> typed;
    typed.swap(m_edit);
    // Taken before storeEdit, which changes the row, its log number and the counters all at once.
    const PackedRow data = r->data, original = r->original;
    const RowStatus status = r->status;
    const quint64 logSeq = r->logSeq;
    const int changeCount = m_changeCount;
    const quint64 nextLogSeq = m_nextLogSeq;
    storeEdit(typed);
    // Applying the row resets its log number to 0, so a number still equal to this one afterwards
    // shows a logged row as not yet written.
    const quint64 postedSeq = r->logSeq;
    try {
        // What the screen reads on the state change (a name looked up for a box) fails the post as
        // the save does: the row is not stored, so it must not look stored.
        setState(DataSetState::Browse);
        notify(DataEvent::DataSetChange);
        fire(afterPost);
    } catch (...) {
        // A save that failed after the post leaves the user's values in the edit, not in the grid as
        // if stored, so they can be corrected and saved again. Once written, the row stays posted.
        const int at = viewIndexOf(r);
        // A row posted with number 1 and since reset to 0 by a save is not put back. Neither is
        // one that has left the view, nor is anything done if a handler has begun another edit.
        if (at >= 0 && r->logSeq == postedSeq && !isEditing()) {
            // storeEdit has already counted the new values in the kept totals, which do not hold
            // once the old data is back.
            dropSums();
            r->data = data;
            r->original = original;
            r->status = status;
            r->logSeq = logSeq;
            r->pending = was == DataSetState::Insert;
            m_changeCount = changeCount;
            m_nextLogSeq = nextLogSeq;
            m_cur = at;
            m_edit = std::move(typed);
            m_editCalc.assign(size_t(m_calcCount), QVariant());
            setState(was);
            calcEditRow();
            m_modified = true;
            notify(DataEvent::RecordChange);
            notify(DataEvent::DataSetChange);
        }
        // The handler is told with the edit already open again, and the exception goes on to the
        // caller regardless.
        if (onPostError)
            onPostError(*this, std::current_exception());
        throw;
    }
    // The next row's edit takes the room again.
    if (m_edit.empty() && !isEditing()) {
        typed.clear();
        m_edit.swap(typed);
    }
}

void ClientDataSet::cancelInternal()
{
    // A new row leaves altogether. For an edited row, dropping the buffer is enough, as the packed
    // data was not touched.
    if (m_state == DataSetState::Insert) {
        Row* r = m_view[m_cur];
        const int at = m_cur;
        m_view.erase(m_view.begin() + at);
        removeFromRows(r);
        m_pool.release(r);
        // The row that moved up becomes current: cancelling at index 3 with three rows left gives
        // 2.
        m_cur = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
        m_bof = m_eof = m_view.empty();
        ++m_calcGeneration;
        m_edit.clear();
        m_editCalc.clear();
        m_modified = false;
        setState(DataSetState::Browse);
        notify(DataEvent::RowRemoved, nullptr, at);
    } else {
        m_edit.clear();
        m_editCalc.clear();
        m_modified = false;
        setState(DataSetState::Browse);
        notify(DataEvent::RecordChange);
    }
    notify(DataEvent::DataSetChange);
}

void ClientDataSet::cancel()
{
    if (!isEditing())
        return;
    // The controls drop their typing only once the cancel is sure: a refusal keeps it.
    fire(beforeCancel);
    if (!isEditing())
        return;
    notify(DataEvent::CancelEdit);
    const bool inserting = m_state == DataSetState::Insert;
    // Cancelling a new row makes another row current, so the scroll events frame it; cancelling an
    // edit stays on the same row.
    if (inserting)
        fire(beforeScroll);
    cancelInternal();
    fire(afterCancel);
    if (inserting)
        fire(afterScroll);
}

namespace {

/// What failed after a delete had been stored, told as that: the row is deleted, the screen behind.
std::exception_ptr deletedNotShown(const std::exception_ptr& failure)
{
    QString why;
    try {
        std::rethrow_exception(failure);
    } catch (const platform::SilentAbort&) {
        // The user has already been told about this one, so it passes through unchanged and
        // without the added text.
        return failure;
    } catch (const db::Error& e) {
        why = e.message(); // the server's text: "not done" would say the opposite
    } catch (const platform::Error& e) {
        why = e.message();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return std::make_exception_ptr(platform::Error(QStringLiteral("資料已刪除，但畫面未能更新，請重新查詢:\n") + why));
}

} // namespace

void ClientDataSet::deleteRecord()
{
    checkActive();
    // A new row not posted yet is only cancelled, and the delete events do not fire.
    if (state() == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    fire(beforeDelete);
    // Past this point a set that does not log deletes has its row deleted in the database: what
    // fails while the next row is shown must not read as a delete that failed.
    std::exception_ptr notShown;
    // With logged deletes, a failing handler throws straight away. Without them, the first failure
    // is kept and the remaining steps still run, so cursor, state and sources end up in step
    // before it is reported.
    const auto showing = [&](const Event& event) {
        if (m_logDeletes) {
            fire(event);
            return;
        }
        try {
            fire(event);
        } catch (...) {
            if (!notShown)
                notShown = std::current_exception();
        }
    };
    showing(beforeScroll);
    // Looked at again, because the handlers may have emptied the set.
    if (m_view.empty() || m_cur < 0)
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Pending changes of an edit go silently with the row.
    m_edit.clear();
    m_editCalc.clear();
    m_modified = false;
    Row* r = m_view[m_cur];
    const int at = m_cur;
    dropKeyIndex();
    // Must come before the data is replaced by the original below, since the totals count the
    // posted values.
    keepSums(r->data, false);
    m_view.erase(m_view.begin() + at);
    // A row inserted here and not applied yet is unknown to the database, so it goes without a
    // trace in the log.
    if (r->status == RowStatus::Inserted || !m_logDeletes) {
        unlogRow(r);
        removeFromRows(r);
        m_pool.release(r);
    } else {
        if (r->status == RowStatus::Unchanged)
            r->original = r->data;
        else
            r->data = r->original; // a delete applies against the loaded values
        r->status = RowStatus::Deleted;
        r->calc.reset();
        // A row changed earlier keeps its first number; an unchanged one gets its number now.
        logRow(r);
    }
    m_cur = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    ++m_calcGeneration;
    const Event shown = [this, at](ClientDataSet&) {
        setState(DataSetState::Browse);
        notify(DataEvent::RowRemoved, nullptr, at);
        notify(DataEvent::DataSetChange);
    };
    showing(shown);
    showing(afterDelete);
    showing(afterScroll);
    if (notShown)
        std::rethrow_exception(deletedNotShown(notShown));
}

// --- change log -----------------------------------------------------------------------------

void ClientDataSet::mergeChangeLog()
{
    // Takes the present values as the base state: deleted rows are released, the others become
    // unchanged, and the log starts again. A new row still being typed is left alone. What was
    // kept for a rollback goes too.
    dropAppliedUndo();
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Row* r = *it;
        if (r->status == RowStatus::Deleted) {
            m_pool.release(r);
            it = m_rows.erase(it);
            continue;
        }
        if (!r->pending) {
            r->status = RowStatus::Unchanged;
            r->original = PackedRow();
            r->logSeq = 0;
        }
        ++it;
    }
    m_changeCount = 0;
    m_nextLogSeq = 1;
}

void ClientDataSet::dropAppliedUndo()
{
    // Deleted rows were held back only in case of a rollback, so they return to the pool now.
    for (Row* r : m_heldDeleted)
        m_pool.release(r);
    m_heldDeleted.clear();
    m_appliedUndo.clear();
}

// Marks the logged rows as applied while their transaction is still open, and keeps id, status,
// original and log number of each, so that settleApplied can bring the changes back after a
// rollback.
void ClientDataSet::mergeAppliedIn(db::Connection& connection)
{
    std::unordered_set<quint64> known;
    for (const AppliedEntry& e : m_appliedUndo)
        known.insert(e.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Row* r = *it;
        if (r->logSeq == 0 || r->pending) {
            ++it;
            continue;
        }
        // A row written twice in one transaction goes back to its state before the first write.
        if (known.insert(r->id).second)
            m_appliedUndo.push_back({r->id, r->status, r->original, r->logSeq});
        if (r->status == RowStatus::Deleted) {
            // Taken out of the load order but not released, because a rollback needs the row
            // again.
            m_heldDeleted.push_back(r);
            it = m_rows.erase(it);
            continue;
        }
        r->status = RowStatus::Unchanged;
        r->original = PackedRow();
        r->logSeq = 0;
        ++it;
    }
    m_changeCount = 0;
    // One callback serves the whole transaction, however many times rows are applied in it. The
    // guarded pointer covers a set destroyed before the transaction ends.
    if (!m_appliedHooked) {
        m_appliedHooked = true;
        connection.onTransactionEnd([self = QPointer<ClientDataSet>(this)](bool committed) {
            if (self)
                self->settleApplied(committed);
        });
    }
}

void ClientDataSet::settleApplied(bool committed)
{
    // Cleared first, so the next transaction registers its own callback.
    m_appliedHooked = false;
    if (committed) {
        dropAppliedUndo();
        return;
    }
    dropSums();
    std::unordered_map<quint64, Row*> byId;
    for (Row* r : m_rows)
        byId[r->id] = r;
    for (Row* r : m_heldDeleted) {
        // They return at the end of the load order; the order of applying comes from the log
        // numbers, not from this position.
        m_rows.push_back(r);
        byId[r->id] = r;
    }
    m_heldDeleted.clear();
    for (AppliedEntry& e : m_appliedUndo) {
        auto found = byId.find(e.id);
        if (found == byId.end())
            continue; // gone from the set since (a delete that is not logged)
        Row* r = found->second;
        if (r->status == RowStatus::Deleted && e.status == RowStatus::Inserted) {
            // Inserted and deleted again: the database never kept it, so nothing is left to do.
            removeFromRows(r);
            m_pool.release(r);
            continue;
        }
        if (r->status == RowStatus::Deleted)
            r->data = e.original; // the delete must find the row as the database still holds it
        else
            r->status = e.status;
        // The row is a logged change again with its first original, so the next apply writes it
        // once more. Loaded 10 and applied 12 ends as modified, holding 12 with original 10.
        r->original = std::move(e.original);
        r->logSeq = e.logSeq;
    }
    m_appliedUndo.clear();
    m_changeCount = 0;
    // Counted afresh, because changes posted after the apply stand beside those brought back; the
    // next number must lie above them all.
    for (Row* r : m_rows)
        if (r->logSeq != 0) {
            ++m_changeCount;
            m_nextLogSeq = std::max(m_nextLogSeq, r->logSeq + 1);
        }
}

// Goes back to the base state: inserted rows are released, modified and deleted ones get their
// original data again, and the view is rebuilt so deleted rows reappear.
void ClientDataSet::cancelUpdates()
{
    checkActive();
    cancel();
    dropSums();
    Row* current = (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[m_cur] : nullptr;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        Row* r = *it;
        if (r->status == RowStatus::Inserted) {
            if (r == current)
                current = nullptr;
            m_pool.release(r);
            it = m_rows.erase(it);
            continue;
        }
        if (r->status == RowStatus::Modified || r->status == RowStatus::Deleted) {
            r->data = r->original;
            r->original = PackedRow();
            r->status = RowStatus::Unchanged;
        }
        r->logSeq = 0;
        r->calcGeneration = 0;
        ++it;
    }
    m_changeCount = 0;
    m_nextLogSeq = 1;
    // The view still lists rows just released, so the cursor is taken off them before applyIndex
    // looks for a current row.
    m_cur = -1;
    applyIndex();
    // The row that was current stays so, unless it was an inserted one; then the first row is
    // taken.
    m_cur = current ? viewIndexOf(current) : (m_view.empty() ? -1 : 0);
    m_bof = m_cur <= 0;
    m_eof = m_view.empty();
    notify(DataEvent::DataSetChange);
}

int ClientDataSet::applyUpdates(int /*maxErrors*/)
{
    checkActive();
    // Posts a modified edit first, so it is among the changes applied. A set without changes needs
    // no provider. The result is 0 in either case.
    leaveRow();
    if (m_changeCount == 0)
        return 0;
    if (!m_provider)
        throw Error(QStringLiteral("Missing data provider"));
    m_provider->apply(*this);
    return 0;
}

// --- order ----------------------------------------------------------------------------------

void ClientDataSet::setIndexFieldNames(const QString& fieldNames)
{
    // An edit belongs to the row at the cursor's position, so it is settled before the sort moves
    // rows.
    if (active())
        leaveRow();
    m_indexFields = fieldNames.trimmed();
    // A field list and a named index exclude each other; setting one clears the other.
    m_indexName.clear();
    if (active()) {
        applyIndex();
        notify(DataEvent::DataSetChange);
    }
}

// Defining a known name again replaces it. The view is not sorted by this; the definition takes
// effect the next time applyIndex runs.
void ClientDataSet::addIndex(const QString& name, const QString& fieldNames, IndexOptions options)
{
    for (IndexDef& d : m_indexes)
        if (platform::sameText(d.name, name)) {
            d.fields = fieldNames;
            d.options = options;
            return;
        }
    m_indexes.append({name, fieldNames, options});
}

void ClientDataSet::setIndexName(const QString& name)
{
    if (active())
        leaveRow();
    // The name is looked up in applyIndex, so on a closed set an unknown name shows itself when
    // the set is opened.
    m_indexName = name.trimmed();
    m_indexFields.clear();
    if (active()) {
        applyIndex();
        notify(DataEvent::DataSetChange);
    }
}

void ClientDataSet::clearIndexDefs()
{
    if (active())
        leaveRow();
    // With no definition and no field list left, the view returns to load order.
    m_indexes.clear();
    m_indexName.clear();
    m_indexFields.clear();
    if (active()) {
        applyIndex();
        notify(DataEvent::DataSetChange);
    }
}

// --- packets --------------------------------------------------------------------------------

QList<FieldDef> ClientDataSet::storedFieldDefs() const
{
    // Definitions come out in slot order, so definition i describes value i of each packed row
    // written beside them.
    QList<FieldDef> out;
    out.reserve(qsizetype(m_stored.size()));
    for (Field* f : m_stored) {
        FieldDef d;
        d.name = f->fieldName();
        d.kind = f->kind();
        d.size = f->size();
        d.required = f->required();
        d.originTable = f->originTable();
        d.originColumn = f->originColumn();
        out.append(d);
    }
    return out;
}

DataPacket ClientDataSet::data() const
{
    // Rows not fetched yet belong to the data, so they are read first. A closed set gives a packet
    // with fields and no rows.
    readAllPending();
    DataPacket p;
    p.m_fields = storedFieldDefs();
    if (!active())
        return p;
    p.m_rows.reserve(m_view.size());
    // Posted values only, as stored: an edit in progress is not part of the data.
    for (const Row* r : m_view)
        if (!r->pending)
            p.m_rows.push_back(r->data);
    return p;
}

// Writes the posted rows in view order straight from the set, without building a packet first.
void ClientDataSet::writeBinary(QIODevice& device) const
{
    readAllPending();
    size_t count = 0;
    if (active())
        for (const Row* r : m_view)
            count += r->pending ? 0 : 1;
    auto at = m_view.begin();
    DataPacket::writeBinary(device, storedFieldDefs(), count, [&at]() -> const PackedRow& {
        // Skips the same rows the count above left out, so the iterator stays inside the view as
        // long as the writer asks for no more than count rows.
        while ((*at)->pending)
            ++at;
        return (*at++)->data;
    });
}

// Replaces the contents by the packet's rows. They carry no log number, so they are the base state
// and not changes to apply.
void ClientDataSet::setData(const DataPacket& packet)
{
    close();
    openWith([&] {
        bindFields(packet.m_fields, BindMode::Packet);
        bool same = m_stored.size() == size_t(packet.m_fields.size());
        // Packed rows can be shared only if each slot takes the column at the same place without
        // conversion. Columns A, B into fields A, B qualify; into B, A each row is packed again.
        for (size_t s = 0; same && s < m_stored.size(); ++s)
            same = m_slotSource[s] == int(s) && !m_slotConvert[s];
        std::vector<Row*> rows;
        rows.reserve(packet.m_rows.size());
        std::vector<Storage> sourceLayout;
        for (const FieldDef& d : packet.m_fields)
            sourceLayout.push_back(storageOf(d.kind));
        RowArena arena;
        RowBuilder b{int(m_stored.size())};
        for (const PackedRow& data : packet.m_rows) {
            Row* r = m_pool.make();
            if (same) {
                r->data = data; // shared, not copied
            } else {
                for (size_t s = 0; s < m_stored.size(); ++s) {
                    const int src = m_slotSource[s];
                    QVariant v = src < 0 ? QVariant() : rowcodec::value(data, src, sourceLayout[src]);
                    // NULL needs no conversion and stays NULL in the new row.
                    if (m_slotConvert[s] && !v.isNull())
                        v = m_stored[s]->convert(v);
                    b.value(v, m_layout[s]);
                }
                r->data = b.take(&arena);
            }
            rows.push_back(r);
        }
        adoptRows(rows);
    });
}

QByteArray ClientDataSet::xmlData() const
{
    return data().toXml();
}

void ClientDataSet::setXmlData(const QByteArray& xml)
{
    // The text is parsed before setData closes anything, so an exception from the parser leaves
    // the present rows in place.
    setData(DataPacket::fromXml(xml));
}

void ClientDataSet::saveToFile(const QString& path) const
{
    data().saveToFile(path);
}

void ClientDataSet::loadFromFile(const QString& path, int maxRows)
{
    // The file is read before the set is closed, so a read that throws leaves the present rows in
    // place.
    setData(DataPacket::loadFromFile(path, maxRows));
}

} // namespace data
