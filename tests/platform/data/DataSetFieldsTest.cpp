// Field values, text, calculated fields and copies of in-memory sets.
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/FieldRounding.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

using namespace data;

namespace {

// Checks the fields of in-memory ClientDataSets: how a written value is converted to the field's
// kind, rounded or refused, how it reads back as value and as text, and when calculated fields and
// change stamps move. Each test builds its own sets, so no state passes from one test to another.
// The usual path is to add the fields, open the set with createDataSet or setData, start a row
// with append, insert or edit, write, and end with post or cancel. A refused write is checked
// twice: for the exception, and for the old value still being there. Many checks are repeated
// after post, because the row is then packed and must give back the same values.
TEST(Fields, AssignAndReadByKind)
{
    ClientDataSet ds;
    Field* code = ds.addField("CODE", FieldKind::WideString, 5);
    Field* plain = ds.addField("NOTE", FieldKind::String, 4);
    Field* qty = ds.addField("QTY", FieldKind::Integer);
    Field* price = ds.addField("PRICE", FieldKind::Float);
    Field* memo = ds.addField("MEMO", FieldKind::Memo);
    Field* when = ds.addField("WHEN", FieldKind::DateTime);
    Field* flag = ds.addField("FLAG", FieldKind::Boolean);
    // The fields added so far become the layout of an empty, open set. The append below then
    // starts the row that the following writes go to.
    ds.createDataSet();
    ds.append();

    // NULL reads as "" or 0.
    EXPECT_TRUE(code->isNull());
    EXPECT_EQ(code->asString(), "");
    EXPECT_EQ(qty->asInteger(), 0);
    EXPECT_EQ(price->asFloat(), 0);

    // Written as try and catch instead of EXPECT_THROW because the message counts too: seven
    // characters into a field of five must name the field and its limit.
    try {
        code->setAsString("ABCDEFG");
        ADD_FAILURE() << "text longer than the field is refused, never cut";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), platform::tooLongMessage("CODE", 5));
    }
    EXPECT_TRUE(code->isNull()) << "nothing of it is kept";
    // Four characters fill the size of 4 exactly, although they take twelve bytes in UTF-8. The
    // five-character text below is one too many.
    plain->setAsString("臺北市中");
    EXPECT_EQ(plain->asString(), "臺北市中") << "plain strings keep Unicode; the size is in characters";
    EXPECT_THROW(plain->setAsString("臺北市中正"), platform::Error);
    code->setAsString("");
    EXPECT_FALSE(code->isNull()) << "\"\" to a text field stores \"\"";
    // A real number goes in first, so the null seen afterwards can only come from writing the
    // empty text.
    qty->setAsString("12");
    qty->setAsString("");
    EXPECT_TRUE(qty->isNull()) << "\"\" to a numeric field clears it";
    // Text must be a whole number to enter an integer field, whereas the double 7.5 written
    // further down is rounded. The two routes have different rules.
    EXPECT_THROW(qty->setAsString("1.5"), platform::Error);
    EXPECT_THROW(price->setAsString("1,5"), platform::Error);
    // The sum is 0.30000000000000004 as a double. Its text is the shorter "0.3", so the value is
    // compared with the same sum and not with the literal 0.3, which is a different double.
    price->setAsFloat(0.1 + 0.2);
    EXPECT_EQ(price->asString(), "0.3");
    EXPECT_EQ(price->value().toDouble(), 0.1 + 0.2) << "the double itself is kept";
    // The 8 rules out truncation, which would give 7.
    qty->setValue(7.5);
    EXPECT_EQ(qty->asInteger(), 8);
    // 40000 characters are more than a signed 16-bit length can count, so a narrow length anywhere
    // on the way through the row would show up here and after the post.
    memo->setAsString(QString(40000, QChar(0x8CA8)));
    EXPECT_EQ(memo->asString().size(), 40000);
    when->setAsString("2024/03/05 07:08:09");
    EXPECT_EQ(when->asString(), "2024/03/05 07:08:09");
    // A value at midnight reads back without a time part, while the one above keeps its 07:08:09.
    when->setAsString("2024/03/05");
    EXPECT_EQ(when->asString(), "2024/03/05");
    flag->setAsString("Y");
    EXPECT_TRUE(flag->asBoolean());
    EXPECT_EQ(flag->asString(), "True");
    code->setAsString("X");
    // Text that is no number throws when read as an integer. Only a null reads quietly as 0.
    EXPECT_THROW(code->asInteger(), platform::Error);
    ds.post();
    EXPECT_EQ(memo->asString().size(), 40000) << "values survive the packed row";
    // An exact comparison: going through the text "0.3" while packing the row would lose the last
    // digits and fail here.
    EXPECT_EQ(price->value().toDouble(), 0.1 + 0.2);

    EXPECT_EQ(ds.fieldByName("code"), code) << "names match without ASCII case";
    // findField answers a missing name with nullptr, fieldByName with an exception. Callers of
    // findField therefore have to check the result.
    EXPECT_EQ(ds.findField("nope"), nullptr);
    try {
        ds.fieldByName("NOPE");
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Field 'NOPE' not found");
    }
    // Names written in the code take their own way to the same fields, and forget them when the
    // fields change.
    EXPECT_EQ(ds.findField(QLatin1String("code")), code);
    // The miss is asked for here and again after the fields are replaced, so both a remembered hit
    // and a remembered miss are put to the test.
    EXPECT_EQ(ds.findField(QLatin1String("nope")), nullptr);
    EXPECT_THROW(ds.fieldByName(QLatin1String("NOPE")), platform::Error);
    ds.close();
    // The set is closed before its fields are cleared. None of the old field pointers is read past
    // this point; the lookup by the same name has to give the new field.
    ds.clearFields();
    Field* again = ds.addField("CODE", FieldKind::WideString, 5);
    EXPECT_EQ(ds.findField(QLatin1String("code")), again);
    EXPECT_EQ(ds.findField(QLatin1String("nope")), nullptr);
}

// Each case writes one value to a one-field set and checks it in the edited row and again after
// the post.
TEST(Fields, AValueIsStoredAsItsFieldsKindWhateverItCameAs)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Values already of the field's kind pass as they are; the rest are converted, and text too
    // long for the field is refused (stored: null, nothing kept).
    struct Case {
        const char* what;
        FieldKind kind;
        // For text a limit in characters, with 0 for no limit. "ab", an emoji and "c" are four
        // characters, too many for 3, while two emojis fit a size of 2 although they take four
        // UTF-16 units.
        int size;
        QVariant in;
        // What value() must give back, type included. Left invalid for the refused cases, which
        // never get as far as comparing it.
        QVariant stored;
        bool refused = false;
    } cases[] = {
        {"text that fits", FieldKind::WideString, 3, QStringLiteral("abc"), QStringLiteral("abc")},
        {"text one too long", FieldKind::String, 3, QStringLiteral("abcd"), QVariant(), true},
        {"a character beyond the size, however many places", FieldKind::WideString, 3, QStringLiteral("ab\U0001F600c"),
         QVariant(), true},
        {"a size counts characters, not places", FieldKind::String, 2, QStringLiteral("\U0001F600\U0001F600"),
         QStringLiteral("\U0001F600\U0001F600")},
        {"text without a size", FieldKind::WideString, 0, QString(300, QChar('x')), QString(300, QChar('x'))},
        {"a number to text", FieldKind::String, 10, 2.5, QStringLiteral("2.5")},
        {"a memo", FieldKind::Memo, 0, QStringLiteral("note"), QStringLiteral("note")},
        {"mixed scripts", FieldKind::Memo, 0, QStringLiteral("a臺bcde\U0001F600fghij臺"),
         QStringLiteral("a臺bcde\U0001F600fghij臺")},
        {"a boolean", FieldKind::Boolean, 0, true, true},
        {"text to a boolean", FieldKind::Boolean, 0, QStringLiteral("N"), false},
        {"a date and time", FieldKind::DateTime, 0, when, when},
        {"a date alone", FieldKind::DateTime, 0, when.date(), QDateTime(when.date(), QTime(0, 0))},
        {"bytes", FieldKind::Blob, 0, QByteArray("\0\1", 2), QByteArray("\0\1", 2)},
        {"a large integer", FieldKind::LargeInt, 0, qint64(1) << 40, qint64(1) << 40},
        {"a double to an integer", FieldKind::Integer, 0, 7.5, qint64(8)},
        {"an int to a float", FieldKind::Float, 0, 3, 3.0},
        {"a null of text", FieldKind::String, 5, QVariant(QMetaType::fromType<QString>()), QString()},
        {"a null of a boolean", FieldKind::Boolean, 0, QVariant(QMetaType::fromType<bool>()), QVariant()},
        {"a null of a date", FieldKind::DateTime, 0, QVariant(QMetaType::fromType<QDateTime>()), QVariant()},
        {"a null of bytes", FieldKind::Blob, 0, QVariant(QMetaType::fromType<QByteArray>()), QVariant()},
    };
    for (const Case& c : cases) {
        ClientDataSet ds;
        Field* f = ds.addField("F", c.kind, c.size);
        ds.createDataSet();
        ds.append();
        if (c.refused) {
            EXPECT_THROW(f->setValue(c.in), platform::Error) << c.what;
            // The row is fresh, so a null here means that no shortened part of the refused text
            // was kept.
            EXPECT_TRUE(f->isNull()) << c.what;
            continue;
        }
        f->setValue(c.in);
        EXPECT_EQ(f->value(), c.stored) << c.what;
        // QVariant equality converts between number types, so an int or a double 8 would equal
        // qint64(8). Comparing the types as well pins down what 7.5 in an integer field becomes.
        EXPECT_EQ(f->value().metaType(), c.stored.metaType()) << c.what;
        // In Qt 6 a QVariant holding an empty QString is not null. A typed null of text is thus
        // expected as "" and not null, whereas typed nulls of a boolean, a date or bytes are
        // expected as an invalid, null value.
        EXPECT_EQ(f->isNull(), c.stored.isNull()) << c.what;
        ds.post();
        EXPECT_EQ(f->value(), c.stored) << c.what << ", posted";
    }
}

// Three fields of the same kind show the sources of text side by side: a callback that decides
// both display and edit text, a number format that shapes the display only, and a format of plain
// characters that hides the number.
TEST(Fields, DisplayAndEditText)
{
    ClientDataSet ds;
    Field* cost = ds.addField("STD_COST", FieldKind::Float);
    Field* price = ds.addField("PRICE", FieldKind::Float);
    Field* secret = ds.addField("SECRET", FieldKind::Float);
    ds.createDataSet();
    ds.append();
    cost->setAsFloat(1234.5);
    price->setAsFloat(1234.5);
    secret->setAsFloat(1);
    // Captured by reference in the callback below, so flipping it changes the next text read
    // without any write to the field.
    bool mayseeCost = false;
    // The callback ignores its bool, which is why display and edit text are hidden alike. It
    // builds its answer from asString, which gives the plain 1234.5.
    cost->setOnGetText([&](Field& f, bool) { return mayseeCost ? f.asString() : QStringLiteral("XXX"); });
    price->setDisplayFormat("#,##0.00");
    secret->setDisplayFormat("*****");
    EXPECT_EQ(cost->displayText(), "XXX");
    EXPECT_EQ(cost->editText(), "XXX");
    mayseeCost = true;
    EXPECT_EQ(cost->displayText(), "1234.5");
    EXPECT_EQ(price->displayText(), "1,234.50");
    EXPECT_EQ(price->editText(), "1234.5") << "the display format plays no part in the edit text";
    EXPECT_EQ(secret->displayText(), "*****");
    // With no value there is nothing to format: the text becomes "" and not "0.00", even though
    // the format is still set.
    price->clear();
    EXPECT_EQ(price->displayText(), "");
}

// Text dates typed through a date mask, on the field or on the control, must be real dates.
TEST(Fields, DateMasksRefuseImpossibleDates)
{
    ClientDataSet ds;
    Field* birth = ds.addField("BIRTH_DAY", FieldKind::WideString, 10);
    // This field has no mask of its own. It gets one as an argument of setEditText, as a control
    // would pass it, so both places for a mask go through the same cases.
    Field* note = ds.addField("NOTE", FieldKind::WideString, 10);
    birth->setEditMask("!0000/99/99;1;_");
    ds.createDataSet();
    ds.append();
    // 2024 is a leap year and 2026 is not, which decides the two 29ths of February. A mask left
    // wholly blank counts as no date and passes; one filled in halfway, as in "2026/1 /  ", is
    // refused.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"2024/02/29", true},  {"2024/2/9", true},    {"    /  /  ", true},  {"", true},
        {"2026/13/45", false}, {"2026/02/29", false}, {"2026/1 /  ", false}, {"abcd/ef/gh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.accepted) {
            EXPECT_NO_THROW(birth->setEditText(c.text));
            EXPECT_NO_THROW(note->setEditText(c.text, "!9999/99/99;1;_"));
        } else {
            EXPECT_THROW(birth->setEditText(c.text), platform::Error);
            EXPECT_THROW(note->setEditText(c.text, "!9999/99/99;1;_"), platform::Error);
        }
    }
    birth->setEditText("2026/01/31");
    EXPECT_THROW(birth->setEditText("2026/13/45"), platform::Error);
    EXPECT_EQ(birth->asString(), "2026/01/31") << "a refused date leaves the field as it was";
    EXPECT_NO_THROW(note->setEditText("2026/13/45")) << "no date mask, no date rule";
}

// The counter in the handler shows when calculation happens: a change only makes the row's
// calculated values stale, and the next read of one runs the handler.
TEST(Fields, CalculatedFieldsFollowTheirRow)
{
    ClientDataSet ds;
    Field* qty = ds.addField("QTY", FieldKind::Float);
    Field* price = ds.addField("PRICE", FieldKind::Float);
    Field* recno = ds.addField("RECNO", FieldKind::Integer, 0, FieldRole::Calculated);
    Field* amount = ds.addField("SUB_AMT_V", FieldKind::Float, 0, FieldRole::Calculated);
    int calcs = 0;
    // The handler reads qty and price through the set's current row and writes the results to the
    // calculated fields. It is the one place where those fields accept a write.
    ds.onCalcFields = [&](ClientDataSet& s) {
        ++calcs;
        recno->setAsInteger(s.recNo());
        amount->setAsFloat(qty->asFloat() * price->asFloat());
    };
    ds.createDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds.append();
        // Read before anything is written to the new row, so RECNO is calculated here once. The
        // read of SUB_AMT_V after the two writes must then not reuse that result: for i = 2 it has
        // to give 2 * 10 = 20.
        EXPECT_EQ(recno->asInteger(), i) << "the row being inserted counts";
        qty->setAsFloat(i);
        price->setAsFloat(10);
        EXPECT_EQ(amount->asFloat(), 10.0 * i) << "recalculated after each change";
        ds.post();
    }
    ds.first();
    // The insert puts a row before all the others for a moment, which shifts their numbers. After
    // the cancel they must count 1, 2, 3 again.
    ds.insert();
    ds.cancel();
    for (int i = 0; i < 3; ++i) {
        // The scope takes a row index from 0, recNo counts from 1: index 0 gives RECNO 1 and 1 *
        // 10 = 10. Each pass ends its scope before the next one begins.
        ClientDataSet::RowScope row(ds, i);
        EXPECT_EQ(recno->asInteger(), i + 1) << "a grid row gets its own values";
        EXPECT_EQ(amount->asFloat(), 10.0 * (i + 1));
    }
    EXPECT_THROW(amount->setAsFloat(1), platform::Error) << "writable only in OnCalcFields";
    // Tried once more with the row in edit, to show that the refusal does not come from browsing
    // but from the field's role.
    ds.edit();
    EXPECT_THROW(amount->setAsFloat(1), platform::Error);
    ds.cancel();
    EXPECT_EQ(ds.data().fieldCount(), 2) << "left out of packets";
    EXPECT_EQ(ds.storedFields().size(), 2) << "and out of the search dialog's fields";
    const int before = calcs;
    ds.first();
    recno->asInteger();
    recno->asInteger();
    // At most one and not exactly one, since the row may still hold the values calculated by the
    // reads above.
    EXPECT_LE(calcs - before, 1) << "a shown row is calculated once, not at every read";
    ds.edit();
    // Counted from after the edit call, so that only the five writes and the read below are
    // measured. The last write leaves 5 * 10 = 50.
    const int editing = calcs;
    for (int i = 0; i < 5; ++i)
        qty->setAsFloat(i + 1);
    EXPECT_EQ(amount->asFloat(), 50) << "the edited row's value as of its last change";
    EXPECT_EQ(calcs - editing, 1) << "the changes are calculated once, when read";
    ds.cancel();
}

TEST(Fields, ARowAddedAtTheEndLeavesTheOtherRowsCalculated)
{
    ClientDataSet ds;
    Field* code = ds.addField("CODE", FieldKind::String, 5);
    Field* recno = ds.addField("RECNO", FieldKind::Integer, 0, FieldRole::Calculated);
    int calcs = 0;
    ds.onCalcFields = [&](ClientDataSet& s) {
        ++calcs;
        recno->setAsInteger(s.recNo());
    };
    ds.createDataSet();
    // Fills and posts a row that the caller has already begun. Whether it was begun with append or
    // insert decides where the row lands, and that is what the test is about.
    const auto add = [&](const char* text) {
        code->setAsString(QString::fromLatin1(text));
        ds.post();
    };
    // Reads RECNO in every row and so forces the calculation of each row that is stale. The counts
    // below are the handler calls made during this walk.
    const auto shown = [&] {
        QStringList rows;
        for (int i = 0; i < ds.recordCount(); ++i) {
            ClientDataSet::RowScope row(ds, i);
            rows << QStringLiteral("%1 %2").arg(recno->asInteger()).arg(code->asString());
        }
        return rows.join(',');
    };
    for (const char* text : {"A", "B", "C"}) {
        ds.append();
        add(text);
    }
    EXPECT_EQ(shown(), "1 A,2 B,3 C");
    // The walk just made has calculated rows 1 to 3. Anything counted from here on is either the
    // new row or an older one calculated again without need.
    int before = calcs;
    ds.append();
    add("D");
    EXPECT_EQ(shown(), "1 A,2 B,3 C,4 D");
    EXPECT_EQ(calcs - before, 1) << "only the new row is calculated: the others did not move";
    ds.first();
    ds.insert();
    add("E");
    // Taken after the row is posted, so the 5 covers only the walk: one new row and four that
    // moved down by one.
    before = calcs;
    EXPECT_EQ(shown(), "1 E,2 A,3 B,4 C,5 D") << "a row put before others numbers them again";
    EXPECT_EQ(calcs - before, 5);
    ds.last();
    // An append that is cancelled must leave neither a row behind nor a changed number.
    ds.append();
    ds.cancel();
    EXPECT_EQ(shown(), "1 E,2 A,3 B,4 C,5 D");
}

// Every stamp taken goes into one std::set, so a stamp must be new among all those seen, not
// merely different from the one before.
TEST(Fields, TheChangeStampMovesAtEveryWriteAndDiffersBetweenSets)
{
    ClientDataSet a, b;
    Field* qty = a.addField("QTY", FieldKind::Float);
    b.addField("QTY", FieldKind::Float);
    a.createDataSet();
    b.createDataSet();
    std::set<quint64> seen{a.changeStamp(), b.changeStamp()};
    EXPECT_EQ(seen.size(), 2u);
    // insert().second is false when the stamp is already in the set. Each call also records the
    // current stamp for the checks that follow.
    const auto moved = [&](const char* what) { EXPECT_TRUE(seen.insert(a.changeStamp()).second) << what; };
    a.append();
    moved("the insert");
    for (int i = 0; i < 3; ++i) {
        // Each number is written twice in a row. The second write changes nothing in the value,
        // yet the stamp has to move, unlike with setAsFloatIfChanged.
        qty->setAsFloat(i);
        moved("a write, also of the same value again");
        qty->setAsFloat(i);
        moved("a write, also of the same value again");
    }
    a.post();
    moved("the post");
    // Sets made on other threads at the same time take stamps no set of this thread has.
    std::vector<quint64> others(4);
    std::vector<std::thread> threads;
    threads.reserve(others.size());
    for (quint64& stamp : others)
        threads.emplace_back([&stamp] {
            ClientDataSet c;
            c.addField("QTY", FieldKind::Float);
            c.createDataSet();
            c.append();
            stamp = c.changeStamp();
        });
    // All threads are joined before their stamps are read. Until then each one writes to its own
    // element of a vector that no longer grows, so they need no lock.
    for (std::thread& t : threads)
        t.join();
    a.edit();
    moved("the edit");
    // The four stamps must differ from one another as well as from all those of this thread,
    // including the one taken by the edit after the threads had ended.
    for (quint64 stamp : others)
        EXPECT_TRUE(seen.insert(stamp).second);
}

// Each case runs through setAsFloat and then through setValue, on a fresh set each time, and both
// must pass the same checks: value and type, notifications, stamp, modified flag and
// recalculation.
TEST(Fields, ANumberWrittenAsADoubleIsStoredAndHeardAsAnyValue)
{
    // setAsFloat takes a way of its own to a number field of the edited row; what it leaves must
    // be what setValue leaves, whatever the slot held and whatever the field is.
    struct Case {
        const char* what;
        FieldKind kind;
        QVariant before; ///< written first through setValue; invalid for none
        double written;
        QVariant stored;
    } cases[] = {
        {"a fresh row", FieldKind::Float, {}, 2.5, 2.5},
        {"over a number", FieldKind::Float, 1.0, 2.5, 2.5},
        {"over a null of a double's type", FieldKind::Float, QVariant(QMetaType::fromType<double>()), 0.0, 0.0},
        {"to an integer", FieldKind::Integer, 1, 7.5, qint64(8)},
        {"to a text", FieldKind::String, {}, 2.5, QStringLiteral("2.5")},
    };
    for (const Case& c : cases) {
        for (const bool typed : {true, false}) {
            const QString what = QString::fromLatin1(c.what) + (typed ? " (setAsFloat)" : " (setValue)");
            ClientDataSet ds;
            Field* f = ds.addField("F", c.kind, 10);
            Field* twice = ds.addField("TWICE", FieldKind::Float, 0, FieldRole::Calculated);
            ds.onCalcFields = [&](ClientDataSet&) { twice->setAsFloat(2 * f->asFloat()); };
            int changes = 0;
            f->onChange = [&](Field&) { ++changes; };
            QList<Field*> heard;
            // Declared after the set and the list it reports to, so it is destroyed before both of
            // them.
            DataSource source;
            source.onDataChange = [&](DataSource&, Field* changed) { heard << changed; };
            source.setDataSet(&ds);
            ds.createDataSet();
            ds.append();
            // A null of a double's type has a valid type and is written; only the empty {} is
            // skipped. Asking isNull here would skip both and lose that case.
            if (c.before.metaType().isValid())
                f->setValue(c.before);
            // This read also leaves TWICE calculated for the old value. Without it the check after
            // the write could pass on a first calculation and prove nothing about recalculating.
            EXPECT_EQ(twice->asFloat(), 2 * f->asFloat()) << qPrintable(what);
            // Opening the set, the append and the first write may all have been heard. Both
            // records start afresh so that only the write under test counts.
            changes = 0;
            heard.clear();
            const quint64 stamp = ds.changeStamp();
            if (typed)
                f->setAsFloat(c.written);
            else
                f->setValue(c.written);
            EXPECT_EQ(f->value(), c.stored) << qPrintable(what);
            EXPECT_EQ(f->value().metaType(), c.stored.metaType()) << qPrintable(what);
            EXPECT_FALSE(f->isNull()) << qPrintable(what);
            EXPECT_EQ(changes, 1) << qPrintable(what);
            // Exactly one notification, carrying the field that was written: a missing one, a
            // second one or one without a field would all fail.
            EXPECT_EQ(heard, QList<Field*>{f}) << qPrintable(what);
            EXPECT_NE(ds.changeStamp(), stamp) << qPrintable(what);
            EXPECT_TRUE(ds.modified()) << qPrintable(what);
            EXPECT_EQ(twice->asFloat(), 2 * f->asFloat()) << qPrintable(what) << ": calculated again";
            ds.post();
            EXPECT_EQ(f->value(), c.stored) << qPrintable(what) << ", posted";
            EXPECT_FALSE(f->isNull()) << qPrintable(what) << ", posted";
        }
    }
}

TEST(Fields, ANumberWrittenAsADoubleKeepsTheChecksOfAnyWrite)
{
    ClientDataSet ds;
    Field* amt = ds.addField("AMT", FieldKind::Float);
    Field* fixed = ds.addField("FIXED", FieldKind::Float);
    Field* shown = ds.addField("SHOWN", FieldKind::Float, 0, FieldRole::Calculated);
    fixed->setReadOnly(true);
    ds.onCalcFields = [&](ClientDataSet&) { shown->setAsFloat(amt->asFloat() + 1); };
    ds.createDataSet();
    ds.append();
    amt->setAsFloat(1);
    ds.post();
    // The post has ended the edit, so a plain write is refused. The calculated field below is
    // still written by its handler in this same state, giving 1 + 1 = 2.
    EXPECT_THROW(amt->setAsFloat(2), platform::Error) << "not while browsing";
    EXPECT_EQ(shown->asFloat(), 2) << "a calculated field written inside OnCalcFields";
    // With the row in edit, the next two refusals can only come from the read-only flag and from
    // the calculated role.
    ds.edit();
    EXPECT_THROW(fixed->setAsFloat(2), platform::Error);
    EXPECT_THROW(shown->setAsFloat(2), platform::Error);

    // A validator sees the proposed number, may refuse it or put another in its place.
    QList<double> seen;
    bool refuse = true;
    // While this runs, asFloat gives the proposed number. A write from inside goes through the
    // validator again, so a replacement has to be a number that it accepts, or the calls would not
    // end.
    amt->onValidate = [&](Field& f) {
        seen << f.asFloat();
        if (refuse)
            throw platform::SilentAbort();
        if (f.asFloat() < 0)
            f.setAsFloat(0);
    };
    EXPECT_THROW(amt->setAsFloat(5), platform::SilentAbort);
    EXPECT_EQ(amt->asFloat(), 1) << "the old number is kept";
    // The edit is open but nothing was written, so a refused number must not mark the row as
    // modified.
    EXPECT_FALSE(ds.modified());
    refuse = false;
    amt->setAsFloat(-3);
    // 5 was refused. -3 is below 0, so the validator writes 0, which brings it back a second time
    // with 0; that passes and is what gets stored.
    EXPECT_EQ(seen, (QList<double>{5, -3, 0}));
    EXPECT_EQ(amt->asFloat(), 0);
    amt->setAsFloat(4);
    EXPECT_EQ(amt->asFloat(), 4);
    ds.cancel();
    EXPECT_EQ(amt->asFloat(), 1) << "a cancel restores the number written in place";
}

TEST(Fields, ANumberIsWrittenOnlyWhereItDiffers)
{
    ClientDataSet ds;
    Field* amt = ds.addField("AMT", FieldKind::Float);
    Field* qty = ds.addField("QTY", FieldKind::Integer);
    ds.createDataSet();
    ds.append();
    int changes = 0;
    amt->onChange = [&](Field&) { ++changes; };
    qty->onChange = [&](Field&) { ++changes; };
    struct Step {
        const char* what;
        Field* field;
        double value;
        bool written;
    };
    // The steps build on one another: each finds the value that the one before left in its field,
    // so their order matters.
    const Step steps[] = {
        {"a null differs from 0", amt, 0, true},
        {"the same number", amt, 0, false},
        {"-0 equals 0", amt, -0.0, false},
        {"another number", amt, 2.5, true},
        {"an integer field that is null", qty, 3, true},
        {"an integer field holding it", qty, 3, false},
        {"an integer field holding less", qty, 4, true},
    };
    for (const Step& s : steps) {
        changes = 0;
        const quint64 stamp = ds.changeStamp();
        EXPECT_EQ(s.field->setAsFloatIfChanged(s.value), s.written) << s.what;
        EXPECT_EQ(changes, s.written ? 1 : 0) << s.what;
        // The stamp moves exactly when a write takes place. A skipped write must leave no trace at
        // all, neither in onChange nor in the stamp.
        EXPECT_EQ(ds.changeStamp() != stamp, s.written) << s.what;
        EXPECT_EQ(s.field->asFloat(), s.value) << s.what;
    }
    // This null carries the type double, where the fresh row's null was never written. Reading
    // either as a number gives 0, so comparing numbers alone would skip the write.
    amt->setValue(QVariant(QMetaType::fromType<double>()));
    EXPECT_TRUE(amt->isNull());
    EXPECT_TRUE(amt->setAsFloatIfChanged(0)) << "a null of a double's type differs from 0";
    EXPECT_FALSE(amt->isNull());
    ds.post();
    // AMT was posted as 0. The comparison comes before the check for an edited row, so 1 throws
    // while browsing and 0 just returns false.
    EXPECT_THROW(amt->setAsFloatIfChanged(1), platform::Error) << "a write that differs needs an edit";
    EXPECT_FALSE(amt->setAsFloatIfChanged(0)) << "one that does not, not";
}

TEST(Fields, ARoundedFieldStoresWhatItShowsHoweverItIsWritten)
{
    ClientDataSet ds;
    Field* amt = ds.addField("AMT", FieldKind::Float);
    Field* note = ds.addField("NOTE", FieldKind::String, 20);
    ds.createDataSet();
    std::vector<double> validated;
    // The field's own check is attached before the rounding and must go on working with it, seeing
    // the rounded number once per write.
    amt->onValidate = [&](Field& f) {
        validated.push_back(f.asFloat());
        if (f.asFloat() > 5000)
            throw platform::Error(QStringLiteral("too much"));
    };
    // Rounds halves away from zero on both sides: -25.5 becomes -floor(26) = -26, where floor(v +
    // 0.5) alone would give -25.
    const auto halfAway = [](double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); };
    // The first rounding changes nothing. Were it still the one in force after the second call,
    // 99.5 would be stored as typed and the cases below would fail.
    roundAsWritten(*amt, [](double v) { return v; });
    roundAsWritten(*amt, halfAway); // set again, as at a second opening: replaced, not stacked
    ds.append();
    struct Way {
        const char* what;
        std::function<void()> write;
        double stored;
    };
    // One entry for each way of writing a number. They run in this order in the loop, and the last
    // one leaves the 8 that the refused write further down has to keep.
    const Way ways[] = {
        {"typed", [&] { amt->setEditText(QStringLiteral("99.5")); }, 100},
        {"as a double", [&] { amt->setAsFloat(100.4); }, 100},
        {"as a variant", [&] { amt->setValue(QVariant(-25.5)); }, -26},
        {"as text", [&] { amt->setAsString(QStringLiteral("1025.5")); }, 1026},
        {"where it differs", [&] { amt->setAsFloatIfChanged(7.5); }, 8},
    };
    for (const Way& w : ways) {
        validated.clear();
        w.write();
        EXPECT_EQ(amt->asFloat(), w.stored) << w.what;
        EXPECT_EQ(amt->displayText(), QString::number(w.stored)) << w.what;
        EXPECT_EQ(validated, std::vector<double>{w.stored}) << w.what << ": the field's own check sees what is stored";
    }
    EXPECT_THROW(amt->setAsFloat(5000.5), platform::Error) << "the own check refuses the rounded 5001";
    EXPECT_EQ(amt->asFloat(), 8) << "and the value before stays";
    amt->setAsString(QString());
    EXPECT_TRUE(amt->isNull()) << "an emptied amount stays empty, not 0";
    note->setAsString(QStringLiteral("2.5"));
    EXPECT_EQ(note->asString(), QStringLiteral("2.5")) << "other fields are not touched";
    ds.post();
    EXPECT_TRUE(amt->isNull());
}

// A NaN differs even from itself and an infinity is no amount: neither is taken, however it comes
// and whatever the field does with a number, and the refusal names the field as a mistyped number's
// does. The value before stays and no change is heard.
TEST(Fields, ANumberThatIsNotFiniteIsRefusedByNameAndTheValueBeforeStays)
{
    ClientDataSet ds;
    Field* price = ds.addField("PRICE", FieldKind::Float);
    Field* amt = ds.addField("AMT", FieldKind::Float);
    Field* checked = ds.addField("CHECKED", FieldKind::Float);
    Field* qty = ds.addField("QTY", FieldKind::Integer);
    ds.createDataSet();
    int validated = 0;
    checked->onValidate = [&](Field&) { ++validated; };
    roundAsWritten(*amt, [](double v) { return std::round(v); });
    // The four fields differ in what they do with a number: one plain, one rounded, one with its
    // own check and one that stores integers. The labels are what the refusals must name.
    const std::pair<Field*, const char*> fields[] = {
        {price, "單價"}, {amt, "金額"}, {checked, "本幣金額"}, {qty, "數量"}};
    ds.append();
    int changes = 0;
    for (const auto& [f, label] : fields) {
        f->setDisplayLabel(QString::fromUtf8(label));
        // Sets the value that has to survive. It is written before onChange is attached, so it is
        // not counted as a change.
        f->setAsFloat(7);
        f->onChange = [&](Field&) { ++changes; };
    }
    // Writing the 7 to CHECKED has just run its check, so the count starts again before the
    // refusals.
    validated = 0;
    // The float in the last way keeps NaN and infinity but gives the QVariant another type than
    // double, so the refusal must not depend on the type handed in.
    const struct {
        const char* what;
        std::function<void(Field&, double)> write;
    } ways[] = {
        {"as a double", [](Field& f, double v) { f.setAsFloat(v); }},
        {"where it differs", [](Field& f, double v) { f.setAsFloatIfChanged(v); }},
        {"as a variant", [](Field& f, double v) { f.setValue(QVariant(v)); }},
        {"as a single", [](Field& f, double v) { f.setValue(QVariant(float(v))); }},
    };
    const std::pair<double, const char*> values[] = {{std::nan(""), "NAN"}, {HUGE_VAL, "INF"}, {-HUGE_VAL, "-INF"}};
    // Four fields, four ways and three values make 48 attempts; the trace names the one that
    // fails.
    for (const auto& [f, label] : fields)
        for (const auto& w : ways)
            for (const auto& [value, shown] : values) {
                SCOPED_TRACE(f->fieldName().toStdString() + " " + w.what + " " + shown);
                try {
                    w.write(*f, value);
                    ADD_FAILURE() << "taken";
                } catch (const platform::Error& e) {
                    // The message takes the field's label, the value as text and a word for the
                    // expected kind, which for the integer field differs from that of the float
                    // fields.
                    EXPECT_EQ(e.message(),
                              platform::notValidMessage(QString::fromUtf8(label), QString::fromLatin1(shown),
                                                        f == qty ? "整數" : "數值"));
                }
                EXPECT_EQ(f->asFloat(), 7);
            }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(validated, 0) << "a field's own check never sees such a number";
}

// The rounded number is written once in the typed one's place, even where a rounding would not
// give the same number twice.
TEST(Fields, ARoundedNumberIsWrittenOnceWhateverTheRoundingGivesForIt)
{
    ClientDataSet ds;
    Field* amt = ds.addField("AMT", FieldKind::Float);
    ds.createDataSet();
    std::vector<double> validated;
    amt->onValidate = [&](Field& f) { validated.push_back(f.asFloat()); };
    // Adding 0.5 gives another number every time it is applied: 1 becomes 1.5 if rounded once and
    // 2 if rounded twice. A second pass would show in the value and in the list of validated
    // numbers.
    roundAsWritten(*amt, [](double v) { return v + 0.5; });
    ds.append();
    amt->setAsFloat(1);
    EXPECT_EQ(amt->asFloat(), 1.5);
    EXPECT_EQ(validated, std::vector<double>{1.5});
}

TEST(Fields, CopiesAndInMemorySets)
{
    ClientDataSet source;
    source.addField("ID", FieldKind::Integer);
    source.addField("NAME", FieldKind::WideString, 10);
    source.createDataSet();
    for (int i = 1; i <= 3; ++i) {
        source.append();
        source.fieldByName("ID")->setAsInteger(i);
        source.fieldByName("NAME")->setAsString(QStringLiteral("n%1").arg(i));
        source.post();
    }
    // Each of the three posted rows is in the change log. The test stops here otherwise, since the
    // copy's 0 means something only if the source's log is not empty.
    ASSERT_EQ(source.changeCount(), 3);

    ClientDataSet copy;
    copy.setData(source.data());
    EXPECT_EQ(copy.recordCount(), 3);
    EXPECT_EQ(copy.changeCount(), 0) << "a copy starts with an empty change log";
    EXPECT_EQ(copy.fieldByName("NAME")->size(), 10);
    copy.last();
    EXPECT_EQ(copy.fieldByName("NAME")->asString(), "n3");

    // Persistent fields bind by name, in their own order; the rest are appended.
    ClientDataSet shaped;
    Field* name = shaped.addField("NAME", FieldKind::WideString, 10);
    // The data has ID first and NAME second. The field declared beforehand stays in front, ID is
    // added behind it, and the set stands on the first row, so NAME reads "n1".
    shaped.setData(source.data());
    EXPECT_EQ(shaped.fields().first(), name);
    EXPECT_EQ(shaped.field(1)->fieldName(), "ID");
    EXPECT_EQ(name->asString(), "n1");
    shaped.close();
    EXPECT_EQ(shaped.fieldCount(), 1) << "default fields go with the close";

    ClientDataSet missing;
    missing.addField("OTHER", FieldKind::Integer);
    try {
        // A declared field that the data lacks makes the whole call fail, and the set must then
        // stay closed and not be left half open.
        missing.setData(source.data());
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Field 'OTHER' not found");
    }
    EXPECT_FALSE(missing.active());

    // This set got its rows through setData and has no provider. Closing it drops them, so opening
    // it again finds nothing to load.
    copy.close();
    try {
        copy.open();
        ADD_FAILURE();
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Missing data provider or data packet");
    }

    // Comes last because the sets above take their rows from the source. It removes the change log
    // along with the rows.
    source.emptyDataSet();
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(source.changeCount(), 0);
}

} // namespace

namespace {

// What the user reads when typed input does not fit: Chinese, naming the field by its label.
TEST(Fields, RefusalsOfTypedInputNameTheFieldInChinese)
{
    ClientDataSet ds;
    Field* name = ds.addField("CORP_NAME", FieldKind::WideString, 5);
    Field* qty = ds.addField("QTY", FieldKind::Integer);
    Field* price = ds.addField("PRICE", FieldKind::Float);
    // There is no edit mask here, so the impossible date among the cases is refused by the field's
    // kind and not by a date mask.
    Field* when = ds.addField("WHEN", FieldKind::DateTime);
    Field* flag = ds.addField("FLAG", FieldKind::Boolean);
    Field* code = ds.addField("CODE", FieldKind::WideString, 10);
    for (auto [f, label] :
         {std::pair{name, "客戶名稱"}, {qty, "數量"}, {price, "單價"}, {when, "日期"}, {flag, "停用"}, {code, "代號"}})
        f->setDisplayLabel(QString::fromUtf8(label));
    // Does not hinder the append or writes to other fields. The empty field is refused only when
    // the row is posted.
    code->setRequired(true);
    ds.createDataSet();
    ds.append();

    const struct {
        Field* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {qty, "2x5", "「數量」輸入的「2x5」不是有效的整數..!"},
        {qty, "1.5", "「數量」輸入的「1.5」不是有效的整數..!"},
        {price, "2x5", "「單價」輸入的「2x5」不是有效的數值..!"},
        {when, "2026/13/45", "「日期」輸入的「2026/13/45」不是有效的日期..!"},
        {flag, "maybe", "「停用」輸入的「maybe」不是有效的是/否值..!"},
        // typed text is refused whole rather than cut behind the user's back
        {name, "北辰貿易公司", "「客戶名稱」的內容太長, 最多 5 個字..!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            // Goes through setEditText, the way typed text comes in, and expects the user's label
            // in the message instead of the field name.
            c.field->setEditText(QString::fromUtf8(c.typed));
            ADD_FAILURE() << "accepted";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(name->isNull()) << "the refused text left nothing behind";
    name->setEditText(QStringLiteral("北辰貿易"));
    EXPECT_EQ(name->asString(), "北辰貿易");
    // Five characters beyond the basic plane fill a field of five.
    name->setEditText(QStringLiteral("𠀀𠀀𠀀𠀀𠀀"));
    EXPECT_EQ(name->asString(), QStringLiteral("𠀀𠀀𠀀𠀀𠀀"));

    try {
        // CODE was never written and is the only required field. The others left null by their
        // refused input do not stand in the way of the post.
        ds.post();
        ADD_FAILURE() << "posted without the required code";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("「代號」必須輸入資料..!"));
    }
}

} // namespace

namespace {

// Neither set is ever opened: a FieldList works from the fields a set has, not from its rows.
TEST(Fields, AListOfFieldsIsFoundAgainOnlyWhenTheSetsFieldsChange)
{
    ClientDataSet a, b;
    a.addField("QTY", FieldKind::Float);
    a.addField("AMT", FieldKind::Float);
    b.addField("AMT", FieldKind::Float);
    FieldList list{"amt", "QTY"};
    // The result follows the order of the names in the list, not that of the set, and the
    // lower-case "amt" finds AMT.
    EXPECT_EQ(list.of(a), (std::vector<Field*>{a.fieldByName("AMT"), a.fieldByName("QTY")}));
    // A name the set does not have keeps its place as nullptr, so positions still match the list
    // and callers must check for it.
    EXPECT_EQ(list.of(b), (std::vector<Field*>{b.fieldByName("AMT"), nullptr})) << "another set, found anew";
    // The list has just looked up this set and found no QTY. Adding the field must make it look
    // again instead of returning the nullptr it found before.
    b.addField("QTY", FieldKind::Float);
    EXPECT_EQ(list(b, 1), b.fieldByName("QTY")) << "a field added since is found";
}

} // namespace
