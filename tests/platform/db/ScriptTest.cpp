/*
 * Checks three text helpers that need no database: splitting a script into statements, reading
 * name=value parameters, and writing a double as text.
 */
#include "platform/db/Script.h"
#include "platform/db/Params.h"
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

namespace {

TEST(Script, SplitsByTerminatorOutsideLiteralsAndComments)
{
    const QString script = "-- leading comment\n"
                           "CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
                           "/* a ; in a comment */ INSERT INTO A VALUES ('a;b');\n"
                           "SET TERM ^ ;\n"
                           "CREATE TRIGGER A_BI FOR A BEFORE INSERT AS\nBEGIN\n  NEW.X = 'y';\nEND^\n"
                           "SET TERM ; ^\n"
                           "INSERT INTO A VALUES ('it''s');\n"
                           "-- trailing comment\n";
    const QStringList parts = db::splitScript(script);
    // Four statements: the SET TERM lines only change the terminator and are not returned, and the
    // trailing comment makes no statement. The semicolons inside the trigger survive because ^
    // ends statements there.
    ASSERT_EQ(parts.size(), 4) << qPrintable(parts.join("\n|\n"));
    EXPECT_TRUE(parts[0].endsWith("DEFAULT ';')"));
    EXPECT_TRUE(parts[1].endsWith("VALUES ('a;b')"));
    EXPECT_TRUE(parts[2].startsWith("CREATE TRIGGER") && parts[2].endsWith("END"));
    EXPECT_EQ(parts[3], "INSERT INTO A VALUES ('it''s')");
}

TEST(Params, NamesMatchWithoutCaseAndKeepOrder)
{
    const db::Params p =
        db::Params::fromText("DriverName=Firebird\r\nDatabase = host:/d/x.fdb\n\nUser_Name=sysdba\nbad line\n");
    EXPECT_EQ(p.value("database"), "host:/d/x.fdb");
    EXPECT_EQ(p.value("USER_NAME"), "sysdba");
    EXPECT_EQ(p.value("Password", "fallback"), "fallback");
    // The line without an equals sign and the blank line are dropped, and spaces round the equals
    // sign are trimmed.
    EXPECT_EQ(p.items().size(), 3);
    // A name given again replaces the value in its first place.
    const db::Params twice = db::Params::fromText("A=1\nB=2\na=3\n");
    ASSERT_EQ(twice.items().size(), 2);
    EXPECT_EQ(twice.items().first().second, "3");
    EXPECT_EQ(twice.value("A"), "3");
}

TEST(FloatToStr, FifteenSignificantDigitsShortestForm)
{
    // Numbers round to 15 significant digits without trailing zeros. 123456789012345 has 15 digits
    // and stays plain, while 1e15 would need 16 and takes an exponent; on the small side 0.00001
    // is plain and 1E-6 is not.
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1e15, "1E15"},
        {1e-6, "1E-6"},
        {1e-5, "0.00001"},
        {123456789012345.0, "123456789012345"},
        {-2.5, "-2.5"},
        {100, "100"},
        {1.0 / 3, "0.333333333333333"},
        {0, "0"},
        {1.5e20, "1.5E20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::floatToStr(c.v), c.text) << c.v;
}

} // namespace
