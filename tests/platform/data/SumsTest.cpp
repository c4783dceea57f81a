// Exact running sums and the column sums a data set keeps as its rows change.
#include "platform/data/ClientDataSet.h"
#include "platform/data/ExactSum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

using namespace data;

namespace {

// Adds the values in the order given and rounds only when the result is read; an empty list gives
// the value of a fresh sum.
double exact(std::initializer_list<double> values)
{
    ExactSum s;
    for (double v : values)
        s.add(v);
    return s.value();
}

TEST(ExactSum, IsTheTrueSumRoundedOnce)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Two cases show what plain adding loses. At 1e16 doubles lie 2 apart, so adding 1 changes
    // nothing and the total would be 0. 1 + 2^-53 is a tie that rounds down to 1, and only the
    // tiny 2^-106 below it makes the next double the right answer.
    struct Case {
        const char* why;
        std::initializer_list<double> values;
        double expected;
    } cases[] = {
        {"nothing adds up to 0", {}, 0},
        {"a small value is not lost beside a large one that cancels", {1e16, 1.0, -1e16}, 1.0},
        {"ten tenths make one, where adding them in turn gives 0.9999999999999999",
         {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
         1.0},
        {"half-way between two doubles, what lies below decides", {1.0, 0x1p-53, 0x1p-106}, 1.0 + 0x1p-52},
        {"an infinity stands", {1.0, inf}, inf},
        {"opposite infinities are no number", {inf, -inf}, std::nan("")},
    };
    for (const Case& c : cases) {
        const double got = exact(c.values);
        // NaN equals nothing, not even itself, so this case cannot go through EXPECT_EQ.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.why;
        else
            EXPECT_EQ(got, c.expected) << c.why;
    }
}

TEST(ExactSum, TakingOutLeavesWhatASumOfTheRestGives)
{
    // A fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> amount(-5000, 5000);
    std::vector<double> values;
    values.reserve(300);
    // Amounts rounded to two decimals, with every seventh a thousand times smaller, so that values
    // of different size meet in one sum.
    for (int i = 0; i < 300; ++i)
        values.push_back(std::round(amount(random) * 100) / 100 * (i % 7 == 0 ? 1e-3 : 1));
    ExactSum running;
    for (double v : values)
        running.add(v);
    // Every third value goes again, in another order than it came.
    ExactSum rest;
    // Testing before counting down lets the unsigned index reach 0 and stop there. The 100 values
    // at multiples of 3 leave running; the other 200 are added to rest in reverse, so the results
    // agree exactly only if order leaves no trace.
    for (size_t i = values.size(); i-- > 0;)
        if (i % 3 == 0)
            running.remove(values[i]);
        else
            rest.add(values[i]);
    EXPECT_EQ(running.value(), rest.value());
    // In a plain double this would end as NaN, since infinity minus infinity is no number.
    running.add(std::numeric_limits<double>::infinity());
    running.remove(std::numeric_limits<double>::infinity());
    EXPECT_EQ(running.value(), rest.value()) << "an infinity taken out again leaves no trace";
}

// A set built in memory without a provider, so each row counts as a local insert. add posts a
// complete row; walked sums a column without using the set's own sum and serves as the figure to
// compare with.
struct Lines {
    ClientDataSet set;
    Field* amt;
    Field* qty;
    Field* code;
    Lines()
    {
        code = set.addField("CODE", FieldKind::WideString, 10);
        amt = set.addField("AMT", FieldKind::Float);
        qty = set.addField("QTY", FieldKind::Integer);
        set.createDataSet();
    }
    void add(const QString& c, const QVariant& a, int q)
    {
        set.append();
        code->setAsString(c);
        amt->setValue(a);
        qty->setAsInteger(q);
        set.post();
    }
    /// The sum walked row by row, as a report would add the column.
    double walked(Field* f)
    {
        ExactSum s;
        // RowScope makes the field read row i for as long as it lives. It counts rows from 0,
        // while setRecNo counts from 1.
        for (int i = 0; i < set.recordCount(); ++i) {
            ClientDataSet::RowScope scope(set, i);
            s.add(f->asFloat());
        }
        return s.value();
    }
};

TEST(DataSetSum, FollowsEveryChangeOfTheRows)
{
    Lines l;
    l.add("A", 10.1, 1);
    EXPECT_EQ(l.set.sum(*l.amt), 10.1) << "asked once, then kept";
    l.add("B", 0.2, 2);
    l.add("C", QVariant(), 3);
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt)) << "a null counts as 0";
    EXPECT_EQ(l.set.sum(*l.qty), 6);

    l.set.locate("CODE", "B");
    l.set.edit();
    l.amt->setAsFloat(7.3);
    // B's 0.2 is replaced by 7.3 and C adds nothing. Adding two doubles rounds once, just as the
    // exact sum does, so equality can be asked for.
    EXPECT_EQ(l.set.sum(*l.amt), 10.1 + 7.3) << "the row being edited counts with its edit values";
    l.set.cancel();
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt)) << "a cancelled edit changes nothing";

    l.set.append();
    l.amt->setAsFloat(100);
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt)) << "the row being inserted counts too";
    l.set.cancel();
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt));

    l.set.locate("CODE", "A");
    l.set.edit();
    l.amt->setAsFloat(0.7);
    l.set.post();
    l.set.locate("CODE", "B");
    l.set.deleteRecord();
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt));
    // 1 + 2 + 3 less the 2 of the deleted B.
    EXPECT_EQ(l.set.sum(*l.qty), 4);

    // A post whose after-post handler fails leaves the row in its edit, not stored.
    l.set.afterPost = [](ClientDataSet&) { throw std::runtime_error("save failed"); };
    // When the handler throws, the row has already been stored, so post has to take its 55 out of
    // the kept sum again.
    l.set.append();
    l.code->setAsString("D");
    l.amt->setAsFloat(55);
    EXPECT_THROW(l.set.post(), std::runtime_error);
    // Removed before the next post, which would throw as well.
    l.set.afterPost = nullptr;
    l.set.cancel();
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt));

    // Every row was appended here and never loaded, so undoing the log leaves none.
    l.set.cancelUpdates();
    EXPECT_EQ(l.set.recordCount(), 0);
    EXPECT_EQ(l.set.sum(*l.amt), 0) << "every row undone";
    l.add("E", 1.25, 1);
    l.set.emptyDataSet();
    EXPECT_EQ(l.set.sum(*l.amt), 0);
    l.set.close();
    EXPECT_EQ(l.set.sum(*l.amt), 0) << "a closed set has no rows";
}

TEST(DataSetSum, KeptSumEqualsTheSumOfTheRowsAfterManyChanges)
{
    Lines l;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> cents(1, 99999);
    for (int i = 0; i < 60; ++i)
        l.add(QString::number(i), cents(random) / 100.0 * 1.05, i % 5);
    // Asked before the changes, so the set has a sum to carry through all 200 rounds instead of
    // building it at the end.
    l.set.sum(*l.amt);
    for (int round = 0; round < 200; ++round) {
        // Record numbers run from 1 to the count. The modulo never divides by 0: a delete is
        // followed by an add in the next round, so the count stays at 59 or 60.
        l.set.setRecNo(1 + int(random() % unsigned(l.set.recordCount())));
        // Of every four rounds one deletes, one adds and two edit.
        if (round % 4 == 0) {
            l.set.deleteRecord();
        } else if (round % 4 == 1) {
            l.add(QString::number(1000 + round), cents(random) / 3.0, 1);
        } else {
            l.set.edit();
            l.amt->setAsFloat(cents(random) / 100.0 * 0.95);
            l.set.post();
        }
    }
    EXPECT_EQ(l.set.sum(*l.amt), l.walked(l.amt));
    EXPECT_EQ(l.set.sum(*l.code), l.walked(l.code)) << "a text field is read row by row";
}

} // namespace
