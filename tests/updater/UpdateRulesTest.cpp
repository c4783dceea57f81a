/*
 * Pins the text rules of an update check: ordering dotted versions, finding the current version in
 * a line of text, picking fields out of an XML answer and building the two request addresses.
 * Inputs are literal strings and fixed times, so each expected result is exact. Unreadable
 * versions give a quiet negative result, while an unusable XML answer throws.
 */
#include "updater/UpdateRules.h"
#include "platform/Errors.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(UpdateRules, VersionsCompareNumberByNumber)
{
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"3.1.10.0", "3.1.9.0", true}, // as numbers, not as text
        {"3.1.9.0", "3.1.10.0", false},  {"3.1.9.0", "3.1.9.0", false},
        {"3.2.0.0", "3.1.9.0", true},    {"3.1.9.1", "3.1.9.0", true},
        {"10.0.0.0", "9.9.9.9", true},   {" 3.2 ", "3.1.9.0", true}, // blanks trimmed, missing numbers are 0
        {"3.1", "3.1.0.0", false},       {"", "3.1.9.0", false},     // an unreadable answer never offers anything
        {"3.2.0.0.1", "3.1.9.0", false}, {"3.x.0.0", "3.1.9.0", false},
        {"3.-2.0.0", "3.1.9.0", false},  {"70000.0.0.0", "3.1.9.0", false}, // beyond a version word's half
        {"3.2.0.0", "", false},
    };
    // False covers older, equal and unreadable on either side, so callers cannot tell these apart.
    for (const Case& c : cases)
        EXPECT_EQ(updater::isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

TEST(UpdateRules, CurrentVersionFromTheLogInsVersionFile)
{
    EXPECT_EQ(updater::versionFromInfo(" Ver 3.1.9.0"), (updater::Version{3, 1, 9, 0}));
    // A carriage return left over from a Windows line ending must not spoil the last number.
    EXPECT_EQ(updater::versionFromInfo("3.1.9.0\r"), (updater::Version{3, 1, 9, 0}));
    EXPECT_FALSE(updater::versionFromInfo(""));
    EXPECT_FALSE(updater::versionFromInfo(" Ver "));
}

TEST(UpdateRules, AnswerIsReadByPosition)
{
    // Element names carry no meaning: children 1, 3 and 4 of the first item count, so "ignored"
    // and the second item's 99 must not show up.
    const auto a = updater::readVersionAnswer(
        "<?xml version=\"1.0\"?>\n<r>\n <item>\n  <x> 88 </x>\n  <y>ignored</y>\n  <z>3.2.0.0</z>\n"
        "  <w>c2lnbmF0dXJl</w>\n </item>\n <item><x>99</x></item>\n</r>");
    EXPECT_EQ(a.fileNumber, "88");
    EXPECT_EQ(a.newestVersion, "3.2.0.0");
    EXPECT_EQ(a.signature, "signature");
    // A missing fourth child is no error; the signature just stays empty.
    EXPECT_TRUE(updater::readVersionAnswer("<r><i><a>1</a><b/><c>1.0</c></i></r>").signature.isEmpty());
    // In order: no text, no item, no third child, empty file number, XML cut short.
    for (const char* bad :
         {"", "<r/>", "<r><i><a>1</a><b/></i></r>", "<r><i><a></a><b/><c>1.0</c></i></r>", "<r><i><a>1</a>"})
        EXPECT_THROW(updater::readVersionAnswer(bad), platform::Error) << bad;
}

TEST(UpdateRules, RequestAddresses)
{
    // Time parts are zero-padded, milliseconds to three digits: 7, 5, 3, 42 becomes 070503042.
    EXPECT_EQ(updater::versionRequestUrl("http://h:8/", {3, 1, 9, 0}, QTime(7, 5, 3, 42)),
              "http://h:8/tallyvo/index.php?version=3.1.9.0&&drti=070503042");
    // The file number comes from outside: it can never add a key or a path to the address.
    EXPECT_EQ(updater::downloadUrl("http://h", "12&x=/../a b", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6))),
              "http://h/tallyvo/download.php?file_id=12%26x%3D%2F..%2Fa%20b&&downtime=20260102030405006");
}

} // namespace
