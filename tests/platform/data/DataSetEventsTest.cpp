// Event order, states and the change log of the client data set, on in-memory sets.
#include "EventLog.h"
#include "platform/Errors.h"
#include "platform/data/DataSource.h"

#include <gtest/gtest.h>
#include <utility>

using namespace data;
using platform::SilentAbort;

namespace {

using Log = QStringList;

// Exercises the client data set in memory, with no database: how edits, posts, cancels, deletes
// and moves change its state, current row and change log, and which events they fire in which
// order. Each test starts from this fixture's rows A and B, with A current, nothing pending and a
// log attached. A test acts and then compares events.take(), which returns what was logged since
// the last take. The later tests attach data sources and links, through which changes reach
// controls, at once or after a freeze.
class MemorySet : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ds.setObjectName("CDS_Test");
        code = ds.addField("CODE", FieldKind::WideString, 10);
        name = ds.addField("NAME", FieldKind::WideString, 20);
        amt = ds.addField("AMT", FieldKind::Float);
        ds.createDataSet();
        addRow("A", "x", 1);
        addRow("B", "y", 2);
        // Makes the two rows originals. Without it they would count as inserted: changeCount()
        // would start at 2 and cancelUpdates() would remove them.
        ds.mergeChangeLog();
        ds.first();
        // Attached last, so that the events of filling the set are not in the log.
        events.attach(ds);
    }

    /// A fresh set, for table-driven tests that need one per case.
    void reset()
    {
        // The handlers go first: a case may have chained one that throws, and it would otherwise
        // stop the rows that SetUp() adds. SetUp() then creates new fields and repoints code, name
        // and amt, so a field pointer copied before a reset must not be used after it. The lambdas
        // of the case tables read the members when they run and so see the new fields.
        EventLog::detach(ds);
        ds.close();
        ds.clearFields();
        SetUp();
    }

    // Leaves the new row posted and current, and counted in the change log until the next merge.
    void addRow(const QString& c, const QString& n, double a)
    {
        ds.append();
        code->setAsString(c);
        name->setAsString(n);
        amt->setAsFloat(a);
        ds.post();
    }

    QStringList codes()
    {
        QStringList out;
        for (int i = 0; i < ds.recordCount(); ++i) {
            // The fields read row i until the loop body ends; afterwards the current row is the
            // one it was, so a test may call codes() between two checks on the current row.
            ClientDataSet::RowScope row(ds, i);
            out << code->asString();
        }
        return out;
    }

    ClientDataSet ds;
    Field* code = nullptr;
    Field* name = nullptr;
    Field* amt = nullptr;
    EventLog events;
};

TEST_F(MemorySet, InsertRunsItsEventsInOrderAndStartsUnmodified)
{
    // chain() adds the handler to the logging one rather than replacing it, so the event is still
    // logged, even where the added handler throws.
    events.chain(ds.onNewRecord, [&](ClientDataSet&) { name->setAsString("default"); });
    ds.append();
    // The insert leaves the old row first, hence BeforeScroll ahead of OnNewRecord; the two After
    // events wait until the new row has its defaults.
    EXPECT_EQ(events.take(), (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_FALSE(ds.modified()) << "defaults of OnNewRecord do not count as a change";
    EXPECT_EQ(ds.recordCount(), 3) << "the row being inserted counts";
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(name->asString(), "default");

    // The appended row goes away, so the insert that follows stands before A and takes number 1.
    ds.cancel();
    ds.first();
    ds.insert(); // before the current row
    EXPECT_EQ(ds.recNo(), 1);
    code->setAsString("0");
    ds.post();
    EXPECT_EQ(codes(), (QStringList{"0", "A", "B"}));
}

TEST_F(MemorySet, NewRowValuesAreThereBeforeOnNewRecordWithoutFieldEvents)
{
    int heard = 0;
    name->onChange = [&](Field&) { ++heard; };
    amt->onValidate = [&](Field&) { ++heard; };
    // The 7 is an int, but the field is a Float: it has to be converted on the way in, as a typed
    // value would be.
    ds.setNewRowValues({{name, QString("kept")}, {amt, 7}});
    QString seen;
    events.chain(ds.onNewRecord, [&](ClientDataSet&) { seen = name->asString(); });
    ds.append();
    EXPECT_EQ(seen, "kept") << "OnNewRecord reads them";
    EXPECT_EQ(amt->value().metaType(), QMetaType::fromType<double>()) << "held as the field holds a value";
    EXPECT_FALSE(ds.modified());
    EXPECT_EQ(heard, 0) << "no validation, no change event";
    code->setAsString("C");
    ds.post();
    // Each new row gets them again, an insert in the middle too, and a posted row keeps its own.
    ds.first();
    ds.insert();
    EXPECT_EQ(name->asString(), "kept");
    name->setAsString("mine");
    code->setAsString("0");
    ds.post();
    EXPECT_EQ(codes(), (QStringList{"0", "A", "B", "C"}));
    ds.setRecNo(4);
    EXPECT_EQ(name->asString(), "kept");
    EXPECT_EQ(amt->asFloat(), 7);
    ds.setRecNo(1);
    EXPECT_EQ(name->asString(), "mine");
    // Other values replace them; none leaves rows blank.
    ds.setNewRowValues({{amt, 3}});
    ds.append();
    // A new list replaces the old one as a whole: name is not in it and so starts as NULL.
    EXPECT_TRUE(name->isNull());
    EXPECT_EQ(amt->asFloat(), 3);
    ds.cancel();
    ds.setNewRowValues({});
    ds.append();
    EXPECT_TRUE(amt->isNull());
    ds.cancel();
    // The count comes from typing "mine" into name. Five new rows were started with or without
    // preset values, and none of them raised a field event.
    EXPECT_EQ(heard, 1) << "only the name typed";

    ClientDataSet other;
    Field* foreign = other.addField("CODE", FieldKind::WideString, 10);
    // Fields are matched by identity: a CODE field of another set is refused although this set has
    // one of that name.
    EXPECT_THROW(ds.setNewRowValues({{foreign, QString("x")}}), platform::Error);
    // Values given for fields that went do not reach the fields that came.
    ds.setNewRowValues({{amt, 5}});
    // The reset replaces the fields, so amt now points to a new field that the 5 was never given
    // for.
    reset();
    ds.append();
    EXPECT_TRUE(amt->isNull());
}

// An exception from a default travels out of OnNewRecord through append(), which must undo the
// insert on the way: state, row count, current row and change log are as before.
TEST_F(MemorySet, RefusedDefaultTakesTheNewRowAway)
{
    code->onValidate = [](Field& f) {
        if (f.asString() == "BAD")
            throw SilentAbort();
    };
    events.chain(ds.onNewRecord, [&](ClientDataSet&) { code->setAsString("BAD"); });
    // Starting on B, the second row, tells a return to the old row from a fall back to the first
    // one.
    ds.last();
    events.take();
    EXPECT_THROW(ds.append(), SilentAbort);
    EXPECT_EQ(events.take(), (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord"})) << "no AfterInsert, no AfterScroll";
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(code->asString(), "B") << "the old row is current again";
    EXPECT_EQ(ds.changeCount(), 0);
}

TEST_F(MemorySet, ValidatorSeesTheProposedValueAndMayRefuseIt)
{
    QStringList seen;
    bool refuse = true;
    int changes = 0;
    // While the validator runs, the field already reads as the proposed value; a throw puts the
    // old one back. The three entries seen at the end are the refused try, the accepted one and
    // the repeat of an equal value, and only the last two reach onChange.
    code->onValidate = [&](Field& f) {
        seen << f.asString();
        if (refuse)
            throw SilentAbort();
    };
    code->onChange = [&](Field&) { ++changes; };
    ds.edit();
    EXPECT_THROW(code->setAsString("B"), SilentAbort);
    EXPECT_EQ(seen, QStringList{"B"});
    EXPECT_EQ(code->asString(), "A") << "the old value is kept";
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_FALSE(ds.modified());
    EXPECT_EQ(changes, 0);

    refuse = false;
    code->setAsString("B");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ds.modified());
    code->setAsString("B"); // an equal value runs the whole sequence again
    EXPECT_EQ(seen, (QStringList{"B", "B", "B"}));
    EXPECT_EQ(changes, 2);
}

TEST_F(MemorySet, RequiredFieldRefusesThePostAndAsksForFocus)
{
    // A refused post tells the links which field needs input; this one remembers it in place of a
    // control taking the focus.
    struct FocusLink : DataLink {
        Field* asked = nullptr;
        void focusControl(Field* f) override { asked = f; }
    } link;
    DataSource source;
    source.setDataSet(&ds);
    link.setDataSource(&source);

    code->setRequired(true);
    code->setDisplayLabel("客戶編號");
    // An empty string counts as missing just as NULL does.
    for (const QVariant& empty : {QVariant(QString("")), QVariant()}) {
        ds.append();
        code->setValue(empty);
        name->setAsString("n");
        events.take();
        try {
            // The required check comes after BeforePost, as the log shows, so a handler of that
            // event still has the chance to fill the field.
            ds.post();
            ADD_FAILURE() << "posted without the required value";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("「客戶編號」必須輸入資料..!"));
        }
        EXPECT_EQ(events.take(), Log{"BeforePost"}) << "no AfterPost";
        EXPECT_EQ(ds.state(), DataSetState::Insert);
        EXPECT_EQ(link.asked, code);
        // The refused row is still in Insert, so each pass cancels it and the next begins from
        // Browse.
        ds.cancel();
    }
}

// Leaving a row posts it if it was modified and cancels it if not, and then moves. Cancelling an
// insert scrolls by itself because its row disappears; cancelling an edit does not. locate()
// differs in order: it fires BeforeScroll before it posts, and on no match that event is the only
// one.
TEST_F(MemorySet, LeavingARow)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
        Log expected;
        std::function<void()> verify;
    };
    const Case cases[] = {
        {"modified edit row, next",
         [&] {
             // The change makes next() post first; the scroll pair follows only once the row is
             // stored.
             ds.edit();
             name->setAsString("changed");
         },
         [&] { ds.next(); }, Log{"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"},
         [&] {
             EXPECT_EQ(ds.recNo(), 2);
             EXPECT_EQ(ds.changeCount(), 1);
         }},
        {"unmodified insert row, prior", [&] { ds.insert(); }, [&] { ds.prior(); },
         Log{"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll", "BeforeScroll", "AfterScroll"},
         [&] {
             // The first scroll pair belongs to the cancel, which takes the new row away, and the
             // second to prior() itself.
             EXPECT_EQ(ds.recordCount(), 2) << "the row is gone";
             EXPECT_EQ(ds.state(), DataSetState::Browse);
         }},
        {"cancel of an insert", [&] { ds.append(); }, [&] { ds.cancel(); },
         Log{"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}, [&] { EXPECT_EQ(ds.recordCount(), 2); }},
        {"BeforeCancel that aborts",
         [&] {
             // The throw stops the cancel before anything is undone, so the row stays in Insert.
             ds.append();
             events.chain(ds.beforeCancel, [](ClientDataSet&) { throw SilentAbort(); });
         },
         [&] { EXPECT_THROW(ds.cancel(), SilentAbort); }, Log{"BeforeCancel"},
         [&] { EXPECT_EQ(ds.state(), DataSetState::Insert); }},
        {"open on an empty result",
         [&] {
             // Closed and given a single new field, the set opens without rows, where bof() and
             // eof() are both true.
             ds.close();
             ds.clearFields();
             ds.addField("X", FieldKind::Integer);
         },
         [&] { ds.createDataSet(); }, Log{"BeforeOpen", "AfterOpen"}, [&] { EXPECT_TRUE(ds.bof() && ds.eof()); }},
        {"locate with no match", [] {}, [&] { EXPECT_FALSE(ds.locate("CODE", "ZZZ")); }, Log{"BeforeScroll"},
         [&] { EXPECT_EQ(ds.recNo(), 1) << "position unchanged"; }},
        {"unmodified edit row, last", [&] { ds.edit(); }, [&] { ds.last(); },
         Log{"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}, [&] { EXPECT_EQ(ds.changeCount(), 0); }},
        {"modified insert row, locate",
         [&] {
             // The new row is stored although the search goes elsewhere, which is why three rows
             // remain.
             ds.append();
             code->setAsString("C");
         },
         [&] { EXPECT_TRUE(ds.locate("CODE", "A")); }, Log{"BeforeScroll", "BeforePost", "AfterPost", "AfterScroll"},
         [&] { EXPECT_EQ(ds.recordCount(), 3); }},
        {"next on the last row", [&] { ds.last(); }, [&] { ds.next(); }, Log{"BeforeScroll", "AfterScroll"},
         [&] { EXPECT_TRUE(ds.eof()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.prepare();
        // Drops the events of the preparation, so the log compared below holds those of the act
        // alone.
        events.take();
        c.act();
        EXPECT_EQ(events.take(), c.expected);
        c.verify();
    }
}

TEST_F(MemorySet, StateErrors)
{
    // Writing to a field in Browse throws and does not start an edit; starting one by itself is
    // left to a data source with autoEdit.
    try {
        code->setAsString("Z");
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Dataset not in edit or insert mode");
    }
    ds.edit();
    events.take();
    ds.edit();
    EXPECT_TRUE(events.take().isEmpty()) << "edit while editing does nothing";
    ds.cancel();

    // A read-only field refuses even while its row is being edited. No display label is set, so
    // the message falls back on the field name.
    name->setReadOnly(true);
    ds.edit();
    try {
        name->setAsString("Z");
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("「NAME」不可修改..!"));
    }
    ds.cancel();

    ds.setReadOnly(true);
    // The three calls are held as member pointers because a read-only set must refuse each with
    // the same message.
    for (auto step : {&ClientDataSet::edit, &ClientDataSet::append, &ClientDataSet::deleteRecord}) {
        try {
            (ds.*step)();
            ADD_FAILURE();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), "Cannot modify a read-only dataset");
        }
    }
    ds.setReadOnly(false);

    // An empty set treats the two calls differently: a delete is an error, while edit() turns into
    // an insert.
    ds.emptyDataSet();
    try {
        ds.deleteRecord();
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Cannot perform this operation on an empty dataset");
    }
    events.take();
    ds.edit();
    EXPECT_EQ(events.take(), (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}))
        << "edit on an empty set starts an insert";
    // Moving away would have cancelled this untouched row; calling post() stores it.
    ds.post(); // an explicit post stores even an untouched new row
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_NO_THROW(ds.post()) << "post in browse does nothing";
    EXPECT_NO_THROW(ds.cancel()) << "cancel in browse does nothing";
}

TEST_F(MemorySet, BeforeHandlersRefuseWithStateAndValuesUnchanged)
{
    struct Case {
        const char* name;
        // A pointer to the event member, so that one loop can put the refusing handler on a
        // different event in each case.
        ClientDataSet::Event ClientDataSet::*slot;
        std::function<void()> prepare;
        std::function<void()> act;
        DataSetState state;
    };
    const Case cases[] = {
        {"BeforeEdit", &ClientDataSet::beforeEdit, [] {}, [&] { ds.edit(); }, DataSetState::Browse},
        {"BeforeInsert", &ClientDataSet::beforeInsert, [] {}, [&] { ds.append(); }, DataSetState::Browse},
        {"BeforePost", &ClientDataSet::beforePost,
         [&] {
             ds.edit();
             name->setAsString("pending");
         },
         [&] { ds.post(); }, DataSetState::Edit},
        {"BeforeDelete in edit", &ClientDataSet::beforeDelete,
         [&] {
             ds.edit();
             name->setAsString("pending");
         },
         [&] { ds.deleteRecord(); }, DataSetState::Edit},
        {"BeforeScroll", &ClientDataSet::beforeScroll, [] {}, [&] { ds.next(); }, DataSetState::Browse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.prepare();
        // Read after the preparation: where a row is being edited, the text to be kept is
        // "pending" and not the loaded "x".
        const QString nameBefore = name->asString();
        // Chained only now, so that the reset and the preparation run without being refused.
        events.chain(ds.*c.slot, [](ClientDataSet&) { throw platform::Error("refused"); });
        EXPECT_THROW(c.act(), platform::Error);
        EXPECT_EQ(ds.state(), c.state);
        EXPECT_EQ(ds.recordCount(), 2);
        EXPECT_EQ(ds.recNo(), 1);
        EXPECT_EQ(name->asString(), nameBefore);
        // Values typed but not posted are not in the change log yet, so it is empty for the cases
        // in Edit too.
        EXPECT_EQ(ds.changeCount(), 0);
    }
}

TEST_F(MemorySet, DeleteSequences)
{
    ds.edit();
    name->setAsString("pending");
    events.take();
    // The pending edit is dropped without BeforeCancel or BeforePost, so handlers of those events
    // never hear of it.
    ds.deleteRecord();
    EXPECT_EQ(events.take(), (Log{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}))
        << "pending changes of an edit go silently";
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(code->asString(), "B") << "the next row becomes current";

    ds.append();
    events.take();
    // The new row was never stored, so there is nothing to delete: no delete event fires, and the
    // log is that of cancel().
    ds.deleteRecord();
    EXPECT_EQ(events.take(), (Log{"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}))
        << "delete while inserting is a cancel";
}

// The log keeps one entry per row, measured against the last merge. Here A is modified twice (1),
// B deleted (2) and E inserted (3), while D, inserted and deleted again, leaves nothing:
// changeCount() is 3.
TEST_F(MemorySet, ChangeLogKeepsOriginalsUntilMergedOrCancelled)
{
    addRow("C", "z", 3);
    ds.mergeChangeLog();
    ds.first();
    ds.edit();
    name->setAsString("x1");
    ds.post();
    ds.edit();
    name->setAsString("x2");
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1) << "one row, however often it is posted";
    // The old value goes back to the last merge, "x", and not to the post in between, "x1".
    EXPECT_EQ(name->oldValue().toString(), "x");
    ds.next();
    ds.deleteRecord();
    addRow("D", "w", 4);
    ds.deleteRecord(); // inserted since the last merge: leaves no entry
    addRow("E", "v", 5);
    EXPECT_EQ(ds.changeCount(), 3);

    // The undo has to work with an index in force as well: B, with 2, comes back between A with 1
    // and C with 3.
    ds.setIndexFieldNames("AMT");
    ds.cancelUpdates();
    EXPECT_EQ(ds.changeCount(), 0);
    EXPECT_EQ(codes(), (QStringList{"A", "B", "C"})) << "deleted rows back, inserted rows gone";
    ds.first();
    EXPECT_EQ(name->asString(), "x") << "values as loaded";

    ds.edit();
    name->setAsString("kept");
    ds.post();
    ds.mergeChangeLog();
    EXPECT_EQ(ds.changeCount(), 0);
    // After the merge there is nothing left to undo, so the new text stays.
    ds.cancelUpdates();
    EXPECT_EQ(name->asString(), "kept") << "merged changes are the new originals";

    // A goes without a log entry, so cancelUpdates() cannot bring it back and two of the three
    // rows remain.
    ds.setLogDeletes(false);
    ds.deleteRecord();
    EXPECT_EQ(ds.changeCount(), 0) << "with logDeletes off a delete only leaves memory";
    ds.cancelUpdates();
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(MemorySet, HandlersChangeTheirOwnRowAndPostOtherSets)
{
    ClientDataSet detail;
    Field* line = detail.addField("LINE", FieldKind::Integer);
    detail.createDataSet();
    // Assigned and not chained, so the logging handler of BeforePost is replaced here; this test
    // does not read the log.
    ds.beforePost = [&](ClientDataSet&) {
        // The set is still in Edit while BeforePost runs, which is what allows the handler to
        // write to the row, and the value goes in with the same post.
        name->setAsString("stamped"); // stored by this post
        for (int i = 1; i <= 2; ++i) {
            detail.append();
            line->setAsInteger(i);
            detail.post();
        }
    };
    ds.edit();
    amt->setAsFloat(9);
    ds.post();
    EXPECT_EQ(name->asString(), "stamped");
    EXPECT_EQ(detail.recordCount(), 2);
    // The detail set was never merged, so both of its rows count as inserted.
    EXPECT_EQ(detail.changeCount(), 2);
}

TEST_F(MemorySet, NavigationBookmarksAndRecNo)
{
    addRow("C", "z", 3);
    ds.first();
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    int walked = 0;
    // next() on the last row sets eof() without moving, so the body runs for all three rows and
    // the loop ends on row 3.
    for (ds.first(); !ds.eof(); ds.next())
        ++walked;
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(ds.recNo(), 3) << "EOF stays on the last row";
    // From row 3 the first two steps reach row 1; bof() becomes true only with the third, which
    // has nowhere to go.
    ds.prior();
    ds.prior();
    ds.prior();
    EXPECT_TRUE(ds.bof());
    // moveBy() returns the rows really moved: from row 1 of 3, a step of 5 gets 2 further and sets
    // eof().
    EXPECT_EQ(ds.moveBy(5), 2);
    EXPECT_TRUE(ds.eof());
    ds.setRecNo(2);
    EXPECT_EQ(code->asString(), "B");

    // A bookmark names the row and not its number: with "0" inserted ahead, B moves from number 2
    // to 3 and is still found. Once B itself is deleted, the bookmark is invalid and going to it
    // throws.
    const Bookmark b = ds.bookmark();
    ds.first();
    ds.insert();
    code->setAsString("0");
    ds.post();
    ds.last();
    ds.deleteRecord();
    ds.gotoBookmark(b);
    EXPECT_EQ(code->asString(), "B") << "the bookmark survives inserts and deletes";
    ds.deleteRecord();
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_THROW(ds.gotoBookmark(b), platform::Error);
}

// An index orders the rows at the moment it is set. Later posts leave them in place, so code
// walking the set is not thrown about when it changes a key; setting the same index again sorts
// anew.
TEST_F(MemorySet, IndexesSortOnceAndClearingRestoresLoadOrder)
{
    addRow("c", "z", 0);
    ds.first();
    ds.setIndexFieldNames("AMT");
    EXPECT_EQ(codes(), (QStringList{"c", "A", "B"}));
    EXPECT_EQ(code->asString(), "A") << "the current row stays current";
    ds.edit();
    // A now has the highest amount, 99, but keeps its place between c and B until the index is set
    // again, which gives 0, 2, 99.
    amt->setAsFloat(99);
    ds.post();
    EXPECT_EQ(codes(), (QStringList{"c", "A", "B"})) << "a changed key does not move its row";
    ds.setIndexFieldNames("AMT");
    EXPECT_EQ(codes(), (QStringList{"c", "B", "A"}));

    ds.addIndex("idIndex", "CODE", {.descending = true, .caseInsensitive = true});
    ds.setIndexName("idIndex");
    EXPECT_EQ(codes(), (QStringList{"c", "B", "A"}));
    // Removing the definitions also drops the index in use; sorting never touched the load order,
    // so it is simply shown again.
    ds.clearIndexDefs();
    EXPECT_EQ(codes(), (QStringList{"A", "B", "c"})) << "load order";
    EXPECT_THROW(ds.setIndexFieldNames("NOPE"), platform::Error);
}

TEST_F(MemorySet, LocateExactOrByPrefixWithoutCase)
{
    addRow("abc", "台北", 3);
    addRow("ABD", "", 4);
    // addRow() left ABD current; clearing its name turns the empty string into the NULL searched
    // for below.
    ds.edit();
    name->clear();
    ds.post();
    EXPECT_TRUE(ds.locate("CODE", "ab", {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(code->asString(), "abc") << "the first match from the top";
    // Without options the search is exact, so a prefix no longer matches.
    EXPECT_FALSE(ds.locate("CODE", "ab"));
    // Several fields are separated by semicolons and take a list of values in the same order.
    // Field names match without regard to case, and the whole number 4 finds the Float 4.
    EXPECT_TRUE(ds.locate("code;AMT", QVariantList{"ABD", 4}));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_TRUE(ds.locate("NAME", QVariant()));
    EXPECT_EQ(code->asString(), "ABD") << "NULL finds NULL";
    EXPECT_TRUE(ds.locate("NAME", "台北"));
    // The text "2" is compared by the field's type, so it finds the amount 2 of row B.
    EXPECT_TRUE(ds.locate("AMT", "2"));
    EXPECT_EQ(code->asString(), "B");
}

// Links may be moved, detached or added by a link that is just being told of an event. The round
// under way must then skip those that left and not yet tell those that came.
TEST_F(MemorySet, ALinkThatGoesWhileAnEventGoesRoundHearsNoMore)
{
    struct Link : DataLink {
        int heard = 0;
        std::function<void()> onHear;
        void dataSetScrolled(int) override
        {
            ++heard;
            if (onHear)
                onHear();
        }
    };
    DataSource source, other;
    // Both sources show the same set, so one scroll goes to the links of each, those of source
    // first.
    source.setDataSet(&ds);
    other.setDataSet(&ds);
    Link first, second, third;
    auto late = std::make_unique<Link>();
    first.setDataSource(&source);
    second.setDataSource(&source);
    third.setDataSource(&source);
    // The first link sends the second elsewhere, ends the third and brings another along.
    first.onHear = [&, once = true]() mutable {
        // std::exchange() returns the old flag and clears it, so the rearranging happens on the
        // first scroll only.
        if (!std::exchange(once, false))
            return;
        // The second link leaves before its turn in this source; it is then told through the other
        // one, so it counts one and not two.
        second.setDataSource(&other);
        third.setDataSource(nullptr);
        late->setDataSource(&source);
    };
    ds.last();
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(second.heard, 1) << "heard it once, from the other source";
    EXPECT_EQ(third.heard, 0);
    EXPECT_EQ(late->heard, 0) << "a link that came meanwhile hears the next event";
    ds.first();
    EXPECT_EQ(first.heard, 2);
    EXPECT_EQ(second.heard, 2);
    EXPECT_EQ(third.heard, 0);
    EXPECT_EQ(late->heard, 1);
    // A destroyed link must take itself out of its source, or the next scroll would reach freed
    // memory.
    late.reset();
    ds.last();
    EXPECT_EQ(first.heard, 3);
}

TEST_F(MemorySet, AFieldsChangeReachesTheLinksWatchingItOrEveryField)
{
    struct Link : DataLink {
        QString name;
        QStringList* heard;
        const Field* watched = nullptr;
        void recordChanged(Field* f) override
        {
            // A null field stands for the record as a whole; this test lists changes of single
            // fields only.
            if (f)
                *heard << name + ":" + f->fieldName();
        }
        // Null means that the link wants to hear of every field, which is how the first link is
        // left.
        const Field* watchedField() const override { return watched; }
        void watch(const Field* f)
        {
            watched = f;
            // Called after the field is stored, so that whoever asks watchedField() from here on
            // gets the new answer.
            watchChanged();
        }
    };
    QStringList heard;
    DataSource source;
    source.setDataSet(&ds);
    Link all, onName, onAmt;
    for (auto [link, label] : {std::pair{&all, "all"}, {&onName, "name"}, {&onAmt, "amt"}}) {
        link->name = QString::fromLatin1(label);
        link->heard = &heard;
        link->setDataSource(&source);
    }
    onName.watch(name);
    onAmt.watch(amt);
    ds.edit();
    name->setAsString("z");
    amt->setAsFloat(5);
    code->setAsString("C");
    EXPECT_EQ(heard, QStringList({"all:NAME", "name:NAME", "all:AMT", "amt:AMT", "all:CODE"}))
        << "in the links' order, each only where it is watched";
    heard.clear();
    // The label stays "name" while the link now watches code, hence "name:CODE" below and no
    // second entry for NAME.
    onName.watch(code);
    name->setAsString("w");
    code->setAsString("D");
    EXPECT_EQ(heard, QStringList({"all:NAME", "all:CODE", "name:CODE"})) << "a link that watches another field";
    ds.cancel();
}

TEST_F(MemorySet, DataSourceTellsControlsAndHandlers)
{
    struct CountingLink : DataLink {
        int refreshes = 0, scrolls = 0, records = 0;
        QString pending;
        Field* target = nullptr;
        void dataSetChanged() override { ++refreshes; }
        void dataSetScrolled(int) override { ++scrolls; }
        void recordChanged(Field*) override { ++records; }
        void updateData() override
        {
            // Hands a control's unsaved text to the field when the set asks for it, then clears it
            // so that it is written once.
            if (!pending.isEmpty())
                target->setAsString(pending);
            pending.clear();
        }
    } link;
    DataSource source;
    QList<Field*> changes;
    int stateChanges = 0;
    source.onDataChange = [&](DataSource&, Field* f) { changes << f; };
    source.onStateChange = [&](DataSource&) { ++stateChanges; };
    source.setDataSet(&ds);
    link.setDataSource(&source);
    link.target = name;
    // Connecting the source and the link may already have been reported, so the counts start here.
    changes.clear();
    stateChanges = 0;

    ds.next();
    EXPECT_EQ(changes, QList<Field*>{nullptr}) << "a scroll gives null";
    changes.clear();
    EXPECT_TRUE(link.edit()) << "autoEdit starts the edit";
    EXPECT_EQ(stateChanges, 1);
    name->setAsString("typed");
    EXPECT_TRUE(changes.contains(name));

    // A control's pending text is written when the row is left, so the row counts as modified.
    ds.cancel();
    ds.edit();
    link.pending = "from control";
    // Row 2 is left: its pending text is collected first, which makes the row modified, so it is
    // posted and not cancelled. next() goes back to row 2 to read it.
    ds.first();
    ds.next();
    EXPECT_EQ(name->asString(), "from control");

    events.chain(ds.beforeEdit, [](ClientDataSet&) { throw SilentAbort(); });
    EXPECT_THROW(link.edit(), SilentAbort) << "BeforeEdit runs the rights check";
    // Clears the whole slot, the logging handler included; the events counted later are those of
    // scrolling.
    ds.beforeEdit = nullptr;
    // Without autoEdit the link may not start an edit: it reports false instead of throwing.
    source.setAutoEdit(false);
    EXPECT_FALSE(link.edit());

    // Frozen controls refresh once at the end, while the set's own events still fire.
    link.refreshes = link.scrolls = 0;
    events.take();
    // Freezes are counted: after two calls the first enableControls() still lets nothing through,
    // and only the second releases one refresh in place of all the scrolls.
    ds.disableControls();
    ds.disableControls();
    ds.first();
    ds.next();
    ds.enableControls();
    EXPECT_EQ(link.refreshes + link.scrolls, 0);
    ds.enableControls();
    EXPECT_EQ(link.refreshes, 1);
    EXPECT_EQ(link.scrolls, 0);
    // first() and next() each fire BeforeScroll and AfterScroll, which makes four.
    EXPECT_EQ(events.take().size(), 4);

    // Fields of the edited row changed while frozen: the controls hear each field once.
    ds.edit();
    link.refreshes = 0;
    changes.clear();
    {
        // Freezes the controls for the length of the block and lets them go when it ends. Two
        // writes to name give one report, and as only fields changed there is no general refresh.
        const data::ControlsDisabled quiet(ds);
        name->setAsString("a");
        name->setAsString("b");
        EXPECT_TRUE(changes.isEmpty());
    }
    EXPECT_EQ(changes, QList<Field*>{name});
    EXPECT_EQ(link.refreshes, 0);
    // The next frozen stretch lists its own fields, in the order they changed, a field of the last
    // one again too; a handler that freezes the set while it hears them starts a list of its own,
    // heard when it lets the controls go again.
    changes.clear();
    bool nested = true;
    // Traced: the block collects amt and name, the second amt adding nothing. On hearing amt, the
    // handler freezes the set and changes code; its inner freeze ends at once, so code is heard
    // there, before name: amt, code, name.
    source.onDataChange = [&](DataSource&, Field* f) {
        changes << f;
        if (std::exchange(nested, false)) {
            const data::ControlsDisabled inner(ds);
            code->setAsString("n");
        }
    };
    {
        const data::ControlsDisabled quiet(ds);
        amt->setAsFloat(5);
        name->setAsString("c");
        amt->setAsFloat(6);
    }
    EXPECT_EQ(changes, (QList<Field*>{amt, code, name}));
    changes.clear();
    nested = true;
    source.onDataChange = [&](DataSource&, Field* f) {
        changes << f;
        if (std::exchange(nested, false)) {
            // This freeze outlives the handler, so name, still waiting from the outer block, may
            // not be reported yet. The enableControls() further down releases code and name
            // together.
            ds.disableControls();
            code->setAsString("m");
        }
    };
    {
        const data::ControlsDisabled quiet(ds);
        amt->setAsFloat(7);
        name->setAsString("e");
    }
    EXPECT_EQ(changes, QList<Field*>{amt}) << "the rest waits for the handler's freeze to end";
    ds.enableControls();
    EXPECT_EQ(changes, (QList<Field*>{amt, code, name}));
    changes.clear();
    {
        const data::ControlsDisabled quiet(ds);
        // Nothing of the earlier stretches may be left over: only name is heard.
        name->setAsString("d");
    }
    EXPECT_EQ(changes, QList<Field*>{name});
    source.onDataChange = [&](DataSource&, Field* f) { changes << f; };
    ds.cancel();

    // Re-pointed at another set, and let go when that set is destroyed.
    auto other = std::make_unique<ClientDataSet>();
    other->addField("X", FieldKind::Integer);
    other->createDataSet();
    // The link stays with its source and so follows it to the new set; it is active because that
    // set is open.
    source.setDataSet(other.get());
    EXPECT_TRUE(link.active());
    other.reset();
    // The destroyed set has to clear the source's pointer itself, as the source does not own it;
    // the link then counts as inactive.
    EXPECT_EQ(source.dataSet(), nullptr);
    EXPECT_FALSE(link.active());
}

} // namespace
