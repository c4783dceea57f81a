/*
 * Checks the settings model against an upgraded database and a temporary program folder: each
 * declared setting must have a stored row, stored text must turn into a usable radio position, and
 * a save must update rows and switch menu items. Each database test asks upgradedDatabase for a
 * copy under its own name, so it can delete and rewrite rows without disturbing the other. The
 * marker test needs no database, but it changes the program folder and has to put it back.
 */
#include "RightsFixture.h"

#include "platform/db/Connection.h"
#include "platform/os/ProgramFolder.h"
#include "shell/ParamPages.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace shell;
using rightstest::rowText;

namespace {

TEST(ParamPages, EverySettingHasItsRowInAnUpgradedDatabase)
{
    db::Connection c(testsupport::embeddedParams(rightstest::upgradedDatabase(QStringLiteral("param-model"))));
    const ParamValues stored = loadParamValues(c);
    QSet<QString> seen;
    for (const ParamPage& page : paramPages())
        for (const ParamSetting& s : page.settings) {
            // Stored values are keyed by id alone, with no page in the key, so an id used twice
            // would tie two controls to one row.
            EXPECT_FALSE(seen.contains(s.id)) << s.id.toStdString();
            seen.insert(s.id);
            EXPECT_TRUE(stored.count(s.id)) << s.id.toStdString();
            // Comparing two booleans fails both ways: a radio setting without choices, and a
            // choice list on any other kind of control. The lookup check below works the same way.
            EXPECT_EQ(s.control == ParamSetting::Radio, !s.choices.isEmpty()) << s.id.toStdString();
            EXPECT_EQ(s.control == ParamSetting::Lookup, s.list != ParamList::None) << s.id.toStdString();
        }
    EXPECT_EQ(seen.size(), 63);
    EXPECT_EQ(paramPages().back().title, QStringLiteral("點數參數"));
    c.close();
}

// The stored text is optional so that a missing row stays distinct from an empty value. Valid
// positions run from 0 to choices - 1.
struct RadioCase {
    std::optional<QString> stored;
    int choices;
    int index;
};

// Text that isn't a number in range falls back to position 0. With three choices "2" is the last
// valid text and "3" gives 0, while " 1 " still counts as 1 because the surrounding blanks are
// ignored.
TEST(ParamPages, RadioIndexFromStoredText)
{
    const RadioCase cases[] = {
        {std::nullopt, 3, 0}, // no row
        {QString(), 3, 0},    // empty value
        {QStringLiteral("abc"), 3, 0},
        {QStringLiteral("2"), 3, 2},
        {QStringLiteral(" 1 "), 2, 1},
        {QStringLiteral("3"), 3, 0}, // past the last choice
        {QStringLiteral("-1"), 3, 0},
    };
    for (const RadioCase& c : cases)
        EXPECT_EQ(radioIndex(c.stored, c.choices), c.index)
            << c.stored.value_or(QStringLiteral("<none>")).toStdString();
}

// The marker counts by its presence alone: it is created empty. Both questions are asked of the
// same folder, so the answer has to come from disk each time and not be remembered from the first
// call.
TEST(ParamPages, PointsPageFollowsTheMarkerFile)
{
    const QString dir = testsupport::tempDir() + QStringLiteral("/points-marker");
    QDir().mkpath(dir);
    os::setProgramDir(dir);
    EXPECT_FALSE(pointsPageShown());
    QFile marker(dir + QStringLiteral("/Venmarch.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(pointsPageShown());
    // Later tests would otherwise keep looking in this folder and find the marker.
    os::setProgramDir({});
}

TEST(ParamPages, SaveWritesBoundValuesAndSwitchesTheMenus)
{
    db::Connection c(testsupport::embeddedParams(rightstest::upgradedDatabase(QStringLiteral("param-save"))));
    // With its row gone, this key shows whether a save only updates rows or also inserts them.
    c.exec(QStringLiteral("DELETE FROM PARAM_DEFINE WHERE PARAM_ID = 'RadioGroup16'"));
    const QString menu = QStringLiteral("SELECT U_YN FROM SYS_MENU WHERE ITEM_NO = ?");

    // The quote, semicolon and dashes would break a statement put together from text, so they must
    // come back unchanged. In the two switches "0" means yes and "1" means no: prod_managment at
    // "1" turns menu item 14 off, and fix_managment at "0" turns item 11 on.
    saveParamValues(c, {{QStringLiteral("corp_title"), QStringLiteral("O'Brien 貿易'; --")},
                        {QStringLiteral("RadioGroup16"), QStringLiteral("2")},
                        {QStringLiteral("prod_managment"), QStringLiteral("1")},
                        {QStringLiteral("fix_managment"), QStringLiteral("0")}});
    const ParamValues stored = loadParamValues(c);
    EXPECT_EQ(stored.at(QStringLiteral("corp_title")), QStringLiteral("O'Brien 貿易'; --"));
    EXPECT_EQ(stored.count(QStringLiteral("RadioGroup16")), 0u); // a key without a row is not created
    EXPECT_EQ(stored.at(QStringLiteral("prod_managment")), QStringLiteral("1"));
    EXPECT_EQ(rowText(c, menu, {14}), QStringLiteral("N"));
    EXPECT_EQ(rowText(c, menu, {11}), QStringLiteral("Y"));

    // Reversing both switches shows each menu item going on as well as off. corp_title is absent
    // from this save and must keep its earlier value.
    saveParamValues(c, {{QStringLiteral("prod_managment"), QStringLiteral("0")},
                        {QStringLiteral("fix_managment"), QStringLiteral("1")}});
    EXPECT_EQ(rowText(c, menu, {14}), QStringLiteral("Y"));
    EXPECT_EQ(rowText(c, menu, {11}), QStringLiteral("N"));
    EXPECT_EQ(loadParamValues(c).at(QStringLiteral("corp_title")), QStringLiteral("O'Brien 貿易'; --"));
    c.close();
}

} // namespace
