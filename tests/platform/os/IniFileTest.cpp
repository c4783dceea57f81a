/*
 * Checks reading, editing and deleting of ini files by comparing whole files byte for byte. Each
 * test has scratch lay down an exact starting text, changes it through IniFile and reads the raw
 * bytes back with contents. That way a lost comment, a moved key or a changed line ending shows
 * up, not just a wrong value.
 */
#include "platform/os/IniFile.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Any file already at the path is removed. A null content, the default, leaves the path without a
// file, while an empty but non-null one creates an empty file.
QString scratch(const QString& name, const QByteArray& content = {})
{
    const QString dir = testsupport::tempDir() + QStringLiteral("/ini");
    QDir().mkpath(dir);
    QString path = dir + '/' + name;
    QFile::remove(path);
    if (!content.isNull()) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    return path;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(IniFile, ReadsNamesInAnyCaseAndFallsBackOnNonNumbers)
{
    const os::IniFile ini(scratch("SearchData.ini", "[customer]\nCOMBO=2\nWidth=x\nneg = -5 \nhex=0x1F\nempty=\n"));
    // A value in hexadecimal is a number too, 0x1F being 31, while an empty value counts as no
    // number and gives the default 9.
    struct Case {
        const char* section;
        const char* key;
        int def;
        int expected;
    } cases[] = {
        {"CUSTOMER", "Combo", 0, 2}, // names ignore case
        {"customer", "width", 7, 7}, // not a number: the default
        {"customer", "neg", 0, -5},  // blanks around the value are trimmed
        {"customer", "hex", 0, 31},    {"customer", "empty", 9, 9},
        {"customer", "missing", 3, 3}, {"nosection", "COMBO", 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInt(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    // Width was no use as a number above, but its text is still returned as it stands.
    EXPECT_EQ(ini.readString("Customer", "WIDTH", "d"), "x");
    // COMBO is 2 here, so a number other than 1 also reads as true.
    EXPECT_TRUE(ini.readBool("customer", "combo"));
}

TEST(IniFile, WritingAKeyKeepsEverythingElseInItsPlace)
{
    const QString path =
        scratch("SearchData.ini", "; remembered searches\n[customer]\nCOMBO=2\nWidth=x\n\n[product]\nA=1\n");
    os::IniFile ini(path);
    // A new key goes after the last key of its section, before the blank line that separates it
    // from the next one.
    ini.writeString("Customer", "Edit", QStringLiteral("客戶"));
    ini.writeString("PRODUCT", "a", "9"); // an existing key keeps its spelling and place
    // A section that does not exist yet is added at the end of the file, with a blank line in
    // front.
    ini.writeString("new", "tempfile3", "stale");
    EXPECT_EQ(contents(path).toStdString(),
              QStringLiteral("; remembered searches\n[customer]\nCOMBO=2\nWidth=x\nEdit=客戶\n\n"
                             "[product]\nA=9\n\n[new]\ntempfile3=stale\n")
                  .toStdString());
    // A second reader sees the same values.
    const os::IniFile again(path);
    EXPECT_EQ(again.readString("CUSTOMER", "edit"), QStringLiteral("客戶"));
    EXPECT_EQ(again.sections(), QStringList({"customer", "product", "new"}));
    EXPECT_EQ(again.keys("customer"), QStringList({"COMBO", "Width", "Edit"}));
}

TEST(IniFile, CreatesTheFileErasesSectionsAndKeepsCrLf)
{
    // scratch makes only the ini folder, so the first write has to create sub as well as the file.
    const QString fresh = scratch("sub/MainErp.ini");
    QFile::remove(fresh);
    os::IniFile created(fresh);
    created.writeString("BASE", "DOCK", "1");
    EXPECT_EQ(contents(fresh), QByteArray("[BASE]\nDOCK=1\n"));

    const QString crlf = scratch("Pyrvale.ini", "\xEF\xBB\xBF[privite]\r\nAUTO_UPDATE=1\r\n[other]\r\nX=1\r\n");
    os::IniFile ini(crlf);
    EXPECT_EQ(ini.readInt("PRIVITE", "auto_update"), 1); // the BOM does not hide the first section
    ini.eraseSection("Other");
    ini.writeString("privite", "COST_CTRL", "0");
    // The rewritten file drops the BOM but keeps its CR LF endings, and the added line takes the
    // same ending. The erased section loses its heading along with its keys.
    EXPECT_EQ(contents(crlf), QByteArray("[privite]\r\nAUTO_UPDATE=1\r\nCOST_CTRL=0\r\n"));
    EXPECT_FALSE(ini.sectionExists("other"));

    EXPECT_TRUE(ini.deleteFile());
    EXPECT_FALSE(QFile::exists(crlf));
    // A file that is gone reads like an empty one: the default comes back and nothing is thrown.
    EXPECT_EQ(os::IniFile(crlf).readString("privite", "AUTO_UPDATE", "gone"), "gone");
}

} // namespace
