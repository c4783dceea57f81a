#include "core/report/ReportConditions.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

/// The codes a condition selects from CUSTOMER, in code order.
QStringList matching(db::Connection& c, const core::ReportConditions& conditions)
{
    const core::ReportStatement s = conditions.statement(QStringLiteral("SELECT CORP_ID FROM CUSTOMER WHERE 1=1"),
                                                         QStringLiteral("ORDER BY CORP_ID"));
    db::Query q(c, s.sql);
    for (const auto& p : s.params)
        q.bind(p.first, p.second);
    q.open();
    QStringList codes;
    while (q.next())
        codes << q.asString(0);
    return codes;
}

} // namespace

TEST(ReportConditions, RangesListsAndPeriodsSelectWhatTheUserChose)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase("report_conditions")));
    c.exec("DELETE FROM CUSTOMER");
    for (const char* code : {"A01", "A02", "B01", "O'NEIL", "客戶甲", "客戶乙"})
        c.exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES (?, ?)", {QString::fromUtf8(code), "x"});
    const QStringList all{"A01", "A02", "B01", "O'NEIL", "客戶乙", "客戶甲"};

    struct Case {
        const char* name;
        int choice;
        QString from, to;
        QStringList list;
        QStringList expected;
    } cases[] = {
        {"全部 ignores bounds and list", core::RangeAll, "A01", "A01", {"B01"}, all},
        {"區間 with both bounds", core::RangeBetween, "A02", "B01", {}, {"A02", "B01"}},
        {"區間 on one code", core::RangeBetween, "A01", "A01", {}, {"A01"}},
        // Only a lower bound covers from it up (a plain BETWEEN with an empty upper bound covered nothing).
        {"區間 lower bound only", core::RangeBetween, "B01", "", {}, {"B01", "O'NEIL", "客戶乙", "客戶甲"}},
        {"區間 upper bound only", core::RangeBetween, "", "A02", {}, {"A01", "A02"}},
        {"區間 without bounds covers all", core::RangeBetween, "", "", {}, all},
        {"區間 between CJK codes", core::RangeBetween, "客戶乙", "客戶甲", {}, {"客戶乙", "客戶甲"}},
        {"指定 with blanks and repeats", core::RangeList, "", "", {" A01", "", "A01", "客戶甲 "}, {"A01", "客戶甲"}},
        {"指定 with a quote in a code", core::RangeList, "", "", {"O'NEIL"}, {"O'NEIL"}},
        {"指定 empty covers all", core::RangeList, "A01", "A02", {"", "  "}, all},
        // Typed text is a value, never part of the statement.
        {"區間 with injected text", core::RangeBetween, "A' OR '1'='1", "A' OR '1'='1", {}, {}},
        // A code longer than the column is compared whole, never refused as too long for it.
        {"區間 from a code longer than the column", core::RangeBetween, QString(40, 'Z'), "", {}, {"客戶乙", "客戶甲"}},
        {"區間 up to a code longer than the column",
         core::RangeBetween,
         "",
         "A" + QString(40, '9'),
         {},
         {"A01", "A02"}},
        {"指定 a code longer than the column", core::RangeList, "", "", {QString(40, 'Z'), "B01"}, {"B01"}},
    };
    for (const Case& k : cases) {
        core::ReportConditions conditions;
        conditions.range("CORP_ID", k.choice, k.from, k.to, k.list);
        EXPECT_EQ(matching(c, conditions), k.expected) << k.name;
        EXPECT_FALSE(conditions.text().contains('\'')) << k.name;
    }

    // A list beyond Firebird's 1,500 values in one IN goes through in pieces.
    QStringList many;
    for (int i = 0; i < 3200; ++i)
        many << QStringLiteral("Z%1").arg(i);
    many << "A02";
    core::ReportConditions longList;
    longList.range("CORP_ID", core::RangeList, {}, {}, many);
    EXPECT_EQ(matching(c, longList), QStringList{"A02"});

    // Beyond what one statement can carry the user is told so, before the database is asked.
    for (int i = many.size(); i < 30001; ++i)
        many << QStringLiteral("Y%1").arg(i);
    core::ReportConditions tooMany;
    try {
        tooMany.range("CORP_ID", core::RangeList, {}, {}, many);
        ADD_FAILURE() << "a list of 30,001 codes was accepted";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("請改用區間")) << e.what();
    }
}

TEST(ReportConditions, PeriodsOnTextDatesAndFixedIdentifiers)
{
    db::Connection c(testsupport::embeddedParams(testsupport::freshDatabase("report_periods")));
    c.exec("DELETE FROM CUSTOMER");
    // CORP_TEL stands in for a text date column.
    const char* rows[][2] = {{"D1", "2024/01/31"}, {"D2", "2024/02/01"}, {"D3", "2024/02/29"}, {"D4", "2024/03/01"}};
    for (const auto& r : rows)
        c.exec("INSERT INTO CUSTOMER (CORP_ID, CORP_TEL) VALUES (?, ?)", {r[0], r[1]});
    const QString blank = "    /  /  ";
    struct Case {
        QString from, to;
        QStringList expected;
    } cases[] = {
        {"2024/02/01", "2024/02/29", {"D2", "D3"}},
        {blank, "2024/02/01", {"D1", "D2"}}, // an untouched start reaches back to the first document
        {"2024/02/29", blank, {"D3", "D4"}}, // an untouched end leaves the period open
        {blank, blank, {"D1", "D2", "D3", "D4"}},
        {"2024/03/02", "2024/02/01", {}},
    };
    for (const Case& k : cases) {
        core::ReportConditions conditions;
        conditions.period("CORP_TEL", k.from, k.to);
        EXPECT_EQ(matching(c, conditions), k.expected) << qPrintable(k.from + ".." + k.to);
    }

    // Columns and operators come from the report's code, checked against plain identifiers.
    core::ReportConditions conditions;
    EXPECT_NO_THROW(conditions.range("A.CUST_CORP_ID", core::RangeBetween, "1", "2"));
    for (const char* bad : {"CORP_ID; DROP TABLE X", "A.B.C", "CORP ID", "", "1=1 OR CORP_ID"})
        EXPECT_THROW(conditions.range(bad, core::RangeBetween, "1", "2"), platform::Error) << bad;
    EXPECT_THROW(conditions.compare("CORP_ID", "LIKE", "x"), platform::Error);
    EXPECT_EQ(core::rangeText("客戶區間:", core::RangeAll, "A", "B"), "客戶區間:全部");
    EXPECT_EQ(core::rangeText("客戶區間:", core::RangeList, "A", "B"), "客戶區間:A~B");
}
