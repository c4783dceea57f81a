#pragma once

#include "platform/data/ExactSum.h"
#include "platform/data/Field.h"
#include "platform/data/Packet.h"
#include "platform/data/Provider.h"
#include "platform/data/Row.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace db {
class Connection;
}

namespace data {

class DataSource;

enum class DataSetState : quint8 { Inactive, Browse, Edit, Insert, CalcFields };

/// What a data set tells its data sources and through them their controls.
enum class DataEvent : quint8 {
    FieldChange,   ///< a value of the current row changed (field given)
    RecordChange,  ///< the current row was reloaded (edit started, row restored)
    DataSetChange, ///< rows or their order changed: redraw everything
    DataSetScroll, ///< the current row moved (info: distance)
    LayoutChange,  ///< the field list changed
    UpdateRecord,  ///< controls write their pending text into the fields
    UpdateState,   ///< state changed (open, close, edit, insert, browse)
    FocusControl,  ///< a field asks its control to take the focus (field given)
    RowInserted,   ///< a row appeared at view position `info` (also sent as DataSetChange)
    RowRemoved,    ///< the row at view position `info` went away (also sent as DataSetChange)
    CancelEdit,    ///< pending control text must be dropped
    RowsFetched,   ///< `info` more rows came at the end from the provider's open statement
};

/// Options of locate.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

/// Options of a named index.
struct IndexOptions {
    bool descending = false;
    bool caseInsensitive = false;
};

/// Rows a list reads per packet: a full screen and some, so a list opens at the same cost whatever the
/// table's size; scrolling reads the next packet.
inline constexpr int kListPacketRecords = 50;

/// A position that survives other rows' inserts and deletes; 0 is none.
using Bookmark = quint64;

/// An in-memory table: fields, rows with a change log, a cursor, states and the events forms hook.
/// Rows come from a provider (a statement on a connection), a packet, or are made in memory.
class ClientDataSet : public QObject {
    Q_OBJECT
  public:
    using Event = std::function<void(ClientDataSet&)>;

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // --- fields -----------------------------------------------------------------------------
    /// Defines a persistent field; only while closed. Persistent fields come first at every open.
    Field* addField(const QString& name, FieldKind kind, int size = 0, FieldRole role = FieldRole::Data);
    /// Removes every persistent field; only while closed.
    void clearFields();
    /// Number of fields, calculated ones included.
    int fieldCount() const { return int(m_fields.size()); }
    /// Field by position in the field list.
    Field* field(int index) const { return m_fields.at(index); }
    /// Every field in order: persistent fields first, then the default fields of the last open.
    const QList<Field*>& fields() const { return m_fields; }
    /// Data and internal fields in order: the fields a search dialog or a packet sees.
    QList<Field*> storedFields() const;
    /// Case-insensitive (ASCII) look-up; null when missing.
    Field* findField(const QString& name) const;
    /// Case-insensitive (ASCII) look-up; raises "Field 'X' not found".
    Field* fieldByName(const QString& name) const;
    /// The same for a name written in the code, found again without building a string.
    Field* findField(QLatin1StringView name) const;
    Field* fieldByName(QLatin1StringView name) const;
    /// Changes whenever a field is added or removed, and differs between sets: a field found
    /// before is still the same one while this stays the same.
    quint64 fieldsGeneration() const { return m_fieldsGeneration; }
    /// Changes at every value written and every change of state, and differs between sets: what
    /// was worked out from the values of the row being edited still holds while this stays the same.
    quint64 changeStamp() const { return m_changeStamp; }

    // --- source of rows ---------------------------------------------------------------------
    /// The provider open() fetches through and applyUpdates() writes through; not owned.
    void setProvider(Provider* provider);
    /// The provider, null when none (or when it was destroyed).
    Provider* provider() const { return m_provider; }
    /// Replaces the provider's statement for this set; takes effect at the next open.
    void setCommandText(const QString& sql) { m_commandText = sql; }
    /// This set's statement, else the provider's.
    QString commandText() const;
    /// A value for a ":NAME" parameter of the statement; kept until cleared.
    void setParam(const QString& name, const QVariant& value);
    /// The value given for a parameter, invalid when none.
    QVariant param(const QString& name) const;
    /// Forgets every parameter value.
    void clearParams() { m_params.clear(); }

    // --- open and close ---------------------------------------------------------------------
    /// BeforeOpen, every row fetched, first row current, AfterOpen, AfterScroll when not empty.
    /// Raises "Missing data provider or data packet" without a provider.
    void open();
    /// BeforeClose, rows, pending edit and change log dropped without Cancel events, AfterClose.
    void close();
    /// True while open.
    bool active() const { return m_state != DataSetState::Inactive; }
    /// open() or close().
    void setActive(bool on) { on ? open() : close(); }
    /// Makes an empty in-memory table from the defined fields and opens it.
    void createDataSet();
    /// Drops every row and the change log; the set stays open.
    void emptyDataSet();
    /// Close, fetch again from the provider, and return to the same row number where possible.
    void refresh();
    /// Rows read per packet from the provider: the first packet at open, the next when a grid or a
    /// move needs rows beyond those read (last(), locate(), an in-memory order and the packets read
    /// the rest). 0, the default, reads every row at open. Inside an explicit transaction every
    /// row is read at open, since the statement's cursor ends with the transaction.
    void setPacketRecords(int rows) { m_packetRecords = rows; }
    int packetRecords() const { return m_packetRecords; }
    /// On: an open reads the statement's fields and none of its rows (a reader without the right to
    /// see them); takes effect at the next open.
    void setRowsWithheld(bool on) { m_rowsWithheld = on; }
    bool rowsWithheld() const { return m_rowsWithheld; }
    /// The provider's statement has rows not read yet.
    bool hasMoreRows() const { return m_pending != nullptr; }
    /// Reads the next packet (or `rows` rows); returns how many came.
    int fetchMore(int rows = 0);
    /// Reads every row not read yet.
    void fetchAll();

    // --- state --------------------------------------------------------------------------------
    /// Inactive, browse, edit or insert (also while OnCalcFields runs).
    DataSetState state() const { return m_state == DataSetState::CalcFields ? m_savedState : m_state; }
    /// True in edit and insert.
    bool isEditing() const { return state() == DataSetState::Edit || state() == DataSetState::Insert; }
    /// A field of the row being edited or inserted was assigned since the edit began.
    bool modified() const { return m_modified; }
    /// A read-only set refuses edit, insert and delete with "Cannot modify a read-only dataset".
    bool readOnly() const { return m_readOnly; }
    /// Switches the read-only refusal.
    void setReadOnly(bool on) { m_readOnly = on; }
    /// False for a read-only set.
    bool canModify() const { return !m_readOnly; }

    // --- navigation ---------------------------------------------------------------------------
    /// Rows in the set, the row being inserted included; of a set read by packets, the rows read so far.
    int recordCount() const;
    /// No row.
    bool isEmpty() const { return recordCount() == 0; }
    /// 1-based position of the current row in the current order (0 when empty or closed).
    int recNo() const;
    /// Moves to a 1-based position (the Scroll sequence).
    void setRecNo(int recNo);
    /// At the first row after first() or a move that hit the top; true when empty.
    bool bof() const { return m_bof; }
    /// Set by next() on the last row and by last(); true when empty.
    bool eof() const { return m_eof; }
    /// The Scroll sequence to the first row.
    void first();
    /// The Scroll sequence one row up (AfterScroll fires also when nothing moved).
    void prior() { moveBy(-1); }
    /// The Scroll sequence one row down (AfterScroll fires also when nothing moved).
    void next() { moveBy(1); }
    /// The Scroll sequence to the last row.
    void last();
    /// The Scroll sequence by `distance` rows; returns how far the cursor really moved.
    int moveBy(int distance);
    /// Exact (or prefix, case-insensitive) match on one field or several ("A;B" with a list of
    /// values); searches from the first row.
    bool locate(const QString& fieldNames, const QVariant& values, LocateOptions options = {});
    /// The current row's bookmark; 0 when there is none (or it is not posted yet).
    Bookmark bookmark() const;
    /// The bookmarked row is still in the set.
    bool bookmarkValid(Bookmark bookmark) const;
    /// The Scroll sequence to the bookmarked row; raises "Record not found" when it is gone.
    void gotoBookmark(Bookmark bookmark);

    // --- editing --------------------------------------------------------------------------------
    /// The Insert sequence with an empty row before the current one.
    void insert();
    /// The Insert sequence with an empty row at the end.
    void append();
    /// Values every new row holds before OnNewRecord, as a blank row would: no field event, no
    /// validation, the row not modified. Fields of this set, not calculated; a change of the
    /// set's fields forgets them.
    void setNewRowValues(const std::vector<std::pair<Field*, QVariant>>& values);
    /// Values the database now holds for the current row, written there by a statement of the form's
    /// own (an approval): the row takes them as read, with no change log and no events, and the
    /// controls show them. Browse state only; stored fields of this set.
    void takeStoredValues(const std::vector<std::pair<Field*, QVariant>>& values);
    /// BeforeEdit, edit state, AfterEdit; nothing while editing; the Insert sequence when empty.
    void edit();
    /// Controls' text, BeforePost, the required check, row stored and logged, AfterPost.
    void post();
    /// BeforeCancel, row restored (an inserted row removed, with scroll events), AfterCancel.
    void cancel();
    /// BeforeDelete, BeforeScroll, row removed (and logged), AfterDelete, AfterScroll; while
    /// inserting it is the Cancel sequence.
    void deleteRecord();
    /// Leaves the current row as a scroll would: controls write their text, then Post when
    /// modified, else Cancel.
    void checkBrowseMode();
    /// Asks the controls to write their pending text into the fields.
    void updateRecord();

    // --- change log -------------------------------------------------------------------------
    /// Rows inserted, modified or deleted since the last merge.
    int changeCount() const { return m_changeCount; }
    /// The current row's place in the change log: Inserted until a merge for a row appended since.
    RowStatus rowStatus() const
    {
        const Row* r = activeRow();
        return r ? r->status : RowStatus::Unchanged;
    }
    /// The current values become the originals; the log is empty afterwards.
    void mergeChangeLog();
    /// Every row back as last loaded or merged, deleted rows restored, inserted rows gone.
    void cancelUpdates();
    /// Off: a deleted row leaves memory and is never applied (the form deleted it with SQL).
    bool logDeletes() const { return m_logDeletes; }
    /// See logDeletes().
    void setLogDeletes(bool on) { m_logDeletes = on; }
    /// Writes the change log through the provider; raises db::Error at the first failure.
    /// Returns the number of errors (always 0: any error raises).
    int applyUpdates(int maxErrors = 0);

    // --- order ----------------------------------------------------------------------------------
    /// Sorts by fields ("A;B"); empty restores load order. Indexes are not maintained: a changed
    /// key does not move its row until an index is set again.
    void setIndexFieldNames(const QString& fieldNames);
    /// The fields set by setIndexFieldNames().
    QString indexFieldNames() const { return m_indexFields; }
    /// Defines (or redefines) a named index; it sorts when chosen with setIndexName().
    void addIndex(const QString& name, const QString& fieldNames, IndexOptions options = {});
    /// Sorts by a named index; raises "Index 'X' not found" for an unknown name.
    void setIndexName(const QString& name);
    /// The chosen named index.
    QString indexName() const { return m_indexName; }
    /// Drops every named index and restores load order.
    void clearIndexDefs();

    // --- controls -----------------------------------------------------------------------------
    /// Nesting counter: controls freeze and refresh once at the end; set events still fire.
    void disableControls();
    /// Ends one disableControls(); the last one refreshes the controls once: where only fields of
    /// the current row changed, each of them is told once, else the whole set.
    void enableControls();
    /// Inside disableControls().
    bool controlsDisabled() const { return m_disableCount > 0; }
    /// The last enableControls() is telling what was held back: a line or rows made in one go, which
    /// a view may show on its next turn rather than at once.
    bool controlsReleasing() const { return m_releasing; }

    // --- packets -------------------------------------------------------------------------------
    /// Fields and current rows; no change log.
    DataPacket data() const;
    /// data() as the binary packet, written to a device straight from the rows as it is made, without
    /// the packet; raises on a failed write.
    void writeBinary(QIODevice& device) const;
    /// Closes, takes the packet's fields (persistent fields bind by name) and rows, and opens
    /// with an empty change log.
    void setData(const DataPacket& packet);
    /// data() as an XML packet.
    QByteArray xmlData() const;
    /// setData() from an XML packet.
    void setXmlData(const QByteArray& xml);
    /// Format by extension: ".xml" writes the XML packet, anything else the binary packet.
    void saveToFile(const QString& path) const;
    /// Either format, told by its content; a packet of more than maxRows rows is refused (TooManyRows)
    /// before its rows are built.
    void loadFromFile(const QString& path, int maxRows = DataPacket::kAnyRows);

    // --- reading other rows (grids) -----------------------------------------------------------
    /// Makes row `index` (0-based, current order) the one fields read until the scope ends;
    /// calculated fields are computed for it.
    class RowScope {
      public:
        RowScope(ClientDataSet& set, int index);
        ~RowScope();
        RowScope(const RowScope&) = delete;
        RowScope& operator=(const RowScope&) = delete;

      private:
        ClientDataSet& m_set;
        Row* m_saved;
        int m_savedIndex;
    };
    /// 0-based position of the current row, -1 when none.
    int currentIndex() const { return m_cur; }

    /// The field's values added up over the rows, the row being edited with its edit values; a
    /// null counts as 0. Exact, so the same whatever order the rows came or changed in. The sum of
    /// a stored number field is kept as rows are posted and deleted: asking after every line walks
    /// the rows once, not at every line.
    double sum(const Field& field) const;

    // --- events (single, assignable slots) -------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, beforeScroll, afterScroll;
    Event onNewRecord, onCalcFields;
    /// A post whose AfterPost failed (the edit is back as typed); throwing replaces the error.
    std::function<void(ClientDataSet&, std::exception_ptr)> onPostError;

  private:
    friend class Field;
    friend class DataSource;
    friend class Provider;
    friend class PendingRows;
    friend class DataPacket;
    friend class GrowingPacketFile;

    enum class BindMode { Database, Packet, Create };

    // fields
    /// The stored fields as a packet describes them.
    QList<FieldDef> storedFieldDefs() const;
    Field* makeField(const QString& name, FieldKind kind, int size, FieldRole role, bool persistent);
    /// Persistent fields bind to the source's fields by name, the rest become default fields;
    /// fills m_slotSource and m_slotConvert.
    void bindFields(const QList<FieldDef>& defs, BindMode mode);
    void dropDefaultFields();
    void layoutSlots();
    void checkInactive() const;
    void checkActive() const;

    // cell access for Field
    Row* activeRow() const;
    bool readingEditBuffer(const Row* row) const;
    QVariant readValue(const Field& f) const;
    /// The value where the set holds it as it is read (the row being edited, a calculated
    /// field), else null: the field reads it there without a copy.
    const QVariant* valueInPlace(const Field& f) const
    {
        // The form's own code reading the row it edits, the most frequent read of all, found without
        // a call.
        if (const QVariant* v = editedValue(f))
            return v;
        return valueElsewhere(f);
    }
    /// A stored field read from the row being edited while no other row is read: what
    /// readingEditBuffer(activeRow()) tells, in a few comparisons; null otherwise.
    const QVariant* editedValue(const Field& f) const
    {
        const bool edited = (m_state == DataSetState::Edit || m_state == DataSetState::Insert) && !m_scopeRow &&
                            !f.isCalculated() && m_cur >= 0 && size_t(m_cur) < m_view.size() && !m_edit.empty();
        return edited ? &m_edit[size_t(f.m_slot)] : nullptr;
    }
    const QVariant* valueElsewhere(const Field& f) const;
    QVariant readOldValue(const Field& f) const;
    bool readIsNull(const Field& f) const;
    /// Takes the value by value: a variant made for the write (setAsString) moves into the row.
    void writeValue(Field& f, QVariant v);
    /// setAsFloat: a number field of the row being edited takes the double in place.
    void writeFloat(Field& f, double v);
    /// What follows every stored write: stamp, OnChange, stale calculated values, notification.
    void written(Field& f);
    QVariant* calcSlot(const Field& f) const;
    void computeCalc(Row* row) const;
    void calcEditRow();

    // rows
    /// After the provider wrote the log inside a transaction it does not own: the log is merged
    /// now, but comes back as it was should that transaction roll back.
    void mergeAppliedIn(db::Connection& connection);
    void settleApplied(bool committed);
    void dropAppliedUndo();
    void openWith(const std::function<void()>& fill);
    /// Reads up to `rows` more rows (all when negative) to the end of the load order and the view.
    int readPending(int rows);
    /// Reads every pending row before something that needs them all (an order, a packet).
    void readAllPending() const;
    void adoptRows(std::vector<Row*>& rows);
    void freeRows();
    void rebuildView();
    void applyIndex();
    int viewIndexOf(const Row* row) const;
    void removeFromRows(Row* row);
    void logRow(Row* row);
    void unlogRow(Row* row);
    std::vector<Row*> logOrder() const;
    void storeEdit(const std::vector<QVariant>& values);
    /// Adds a stored row's values to the kept sums, or takes them out.
    void keepSums(const PackedRow& data, bool add);
    void dropSums() { m_sums.clear(); }

    // sequences
    void leaveRow();
    void doInsert(bool append);
    void cancelInternal();
    void checkCanModify() const;
    void fire(const Event& e)
    {
        if (e)
            e(*this);
    }
    void notify(DataEvent event, Field* field = nullptr, int info = 0)
    {
        // A line written under disabled controls tells each of its fields here, at every write: the
        // common case costs a few comparisons and no call.
        if (m_disableCount > 0 && event == DataEvent::FieldChange && field) {
            if (field->m_pendingRound != m_pendingRound) {
                field->m_pendingRound = m_pendingRound;
                m_pendingFields.push_back(field);
            }
            return;
        }
        if (m_disableCount > 0 && event != DataEvent::FocusControl && event != DataEvent::CancelEdit)
            holdBack(event);
        else if (!m_sources.isEmpty())
            dispatch(event, field, info);
    }
    /// Notes an event other than a field's change while the controls are disabled.
    void holdBack(DataEvent event);
    /// Tells the sources.
    void dispatch(DataEvent event, Field* field, int info);
    void setState(DataSetState s);

    // links
    void addSource(DataSource* s);
    void removeSource(DataSource* s);

    QList<Field*> m_fields;
    mutable QHash<QString, Field*> m_fieldByName; ///< names asked for, emptied whenever the fields change
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    mutable std::unordered_map<std::string, Field*, NameHash, std::equal_to<>> m_fieldByLatin1; ///< the same
    quint64 m_fieldsGeneration = 0;
    void fieldsChanged();
    quint64 m_changeStamp = 0;
    void touch();
    std::vector<Field*> m_stored;    ///< data and internal fields, by slot
    std::vector<Storage> m_layout;   ///< storage of each slot
    std::vector<int> m_slotSource;   ///< while binding: source column of each slot, -1 for none
    std::vector<bool> m_slotConvert; ///< while binding: the source's kind differs from the field's
    int m_calcCount = 0;
    QPointer<Provider> m_provider;
    std::unique_ptr<PendingRows> m_pending;
    int m_packetRecords = 0;
    bool m_rowsWithheld = false;
    QString m_commandText;
    QList<QPair<QString, QVariant>> m_params;

    DataSetState m_state = DataSetState::Inactive;
    DataSetState m_savedState = DataSetState::Inactive;
    bool m_modified = false;
    std::vector<std::pair<int, QVariant>> m_newRowValues; ///< by slot
    quint64 m_newRowValuesOf = 0;                         ///< the field generation they were given for
    bool m_readOnly = false;
    bool m_logDeletes = true;
    bool m_bof = true;
    bool m_eof = true;

    RowPool m_pool;
    std::vector<Row*> m_rows; ///< load order, including rows deleted since the last merge
    std::vector<Row*> m_view; ///< visible rows in the current order
    int m_cur = -1;           ///< current row in m_view
    quint64 m_nextId = 1;
    quint64 m_nextLogSeq = 1;
    int m_changeCount = 0;
    mutable quint32 m_calcGeneration = 1;
    struct KeptSum {
        int slot;
        ExactSum sum;
    };
    mutable std::vector<KeptSum> m_sums; ///< sums asked for, over the stored rows of the view

    /// Log entries written in a transaction that is still open, as they were before the write.
    struct AppliedEntry {
        quint64 id;
        RowStatus status;
        PackedRow original;
        quint64 logSeq;
    };
    std::vector<AppliedEntry> m_appliedUndo;
    std::vector<Row*> m_heldDeleted; ///< deleted rows written in that transaction
    bool m_appliedHooked = false;

    std::vector<QVariant> m_edit;     ///< values of the row being edited or inserted
    std::vector<QVariant> m_editCalc; ///< calculated values of that row
    bool m_editCalcStale = false;     ///< a field of that row changed since they were computed
    Row* m_scopeRow = nullptr;        ///< row read by RowScope or OnCalcFields
    int m_scopeIndex = -1;            ///< its position when known, else -1
    mutable Row* m_calcRow = nullptr; ///< row whose OnCalcFields is running

    /// Exact look-ups by text key: the key of the located fields to the first view position holding
    /// it, kept while rows only come at the end and rebuilt after any other change of the view.
    struct KeyIndex {
        QString fields;
        std::vector<int> keySlots;
        QHash<QByteArray, int> first;
        bool valid = false;
    };
    KeyIndex m_keyIndex;
    QByteArray rowKey(const Row* row) const;
    void keyIndexAdd(int from);
    void dropKeyIndex() { m_keyIndex.valid = false; }

    QString m_indexFields;
    QString m_indexName;
    struct IndexDef {
        QString name;
        QString fields;
        IndexOptions options;
    };
    QList<IndexDef> m_indexes;

    int m_disableCount = 0;
    bool m_releasing = false;
    std::vector<Field*> m_pendingFields; ///< fields changed while the controls were disabled
    quint64 m_pendingRound = 1;          ///< a field is in that list when its mark equals this
    bool m_pendingRefresh = false;
    bool m_pendingState = false;
    bool m_pendingLayout = false;
    QList<DataSource*> m_sources;
};

/// Fields of sets found by their names once, and again only when a set's fields change: for code
/// that reads or writes the same fields of every row (a document's line arithmetic).
class FieldList {
  public:
    FieldList(std::initializer_list<const char*> names);
    /// The fields of `set` in the order of the names; null where the set has no such field.
    const std::vector<Field*>& of(const ClientDataSet& set);
    Field* operator()(const ClientDataSet& set, size_t index) { return of(set)[index]; }

  private:
    std::vector<QLatin1StringView> m_names;
    quint64 m_generation = 0; ///< unique over every set, so it also tells the set apart
    std::vector<Field*> m_fields;
};

/// disableControls() for a scope.
class ControlsDisabled {
  public:
    explicit ControlsDisabled(ClientDataSet& set) : m_set(set) { m_set.disableControls(); }
    ~ControlsDisabled() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_unwinding) {
            m_set.enableControls();
            return;
        }
        try {
            m_set.enableControls();
        } catch (...) {
            // The error already on its way is the one the caller hears.
        }
    }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    ClientDataSet& m_set;
    int m_unwinding = std::uncaught_exceptions();
};

} // namespace data
