/*
 * Checks how paths, markers and settings are resolved against the program folder, along with the
 * plain file helpers and a few values of the host. The fixture points the program folder at a
 * fresh directory for each test and resets it afterwards, because that setting is shared by the
 * whole process. Files are put in place with touch and then looked up under other spellings.
 */
#include "platform/os/ProgramFolder.h"
#include "platform/Errors.h"
#include "platform/os/Files.h"
#include "platform/os/Host.h"
#include "platform/os/IniFile.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Creates missing parent folders and replaces any earlier content of the file.
void touch(const QString& path, const QByteArray& content = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

class ProgramFolder : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The test's own name is part of the path, so tests do not see each other's files.
        dir = testsupport::tempDir() + QStringLiteral("/prog-") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        os::setProgramDir(dir);
    }
    void TearDown() override { os::setProgramDir({}); }
    QString dir;
};

TEST_F(ProgramFolder, DefaultsToTheExecutablesFolderNotTheWorkingFolder)
{
    os::setProgramDir({});
    const QString cwd = QDir::currentPath();
    // The working folder is moved away so that it differs from the executable's folder; otherwise
    // both checks could not hold. It belongs to the whole process and is put back at the end.
    QDir::setCurrent(dir);
    EXPECT_EQ(os::programDir(), QCoreApplication::applicationDirPath());
    EXPECT_NE(os::programDir(), QDir::currentPath());
    QDir::setCurrent(cwd);
}

TEST_F(ProgramFolder, FindsMarkersCaseInsensitivelyComponentByComponent)
{
    touch(dir + "/venmarch.TXT");
    touch(dir + "/Lang/LANG_zhcn.xml");
    QDir().mkpath(dir + "/ostrovane");
    // Each part of a path is compared whole, so lang_src is not found just because a folder Lang
    // exists.
    struct Case {
        const char* name;
        bool present;
    } cases[] = {
        {"Venmarch.txt", true},       {"lang\\lang_zhcn.xml", true}, // the system's backslash path
        {"lang/lang_zhcn.xml", true}, {"Ostrovane", true},           // a folder counts too
        {"lang_src", false},          {"zh_cn.txt", false},          {"lang/missing.xml", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::markerExists(c.name), c.present) << c.name;
    EXPECT_EQ(os::programPath("rtm\\modify\\x.rtm"), dir + "/rtm/modify/x.rtm"); // missing parts keep their spelling
    // Where the parts exist, the path comes back in the spelling on disk, which a case-sensitive
    // file system needs.
    EXPECT_EQ(os::programPath("LANG\\lang_zhcn.xml"), dir + "/Lang/LANG_zhcn.xml");
}

TEST_F(ProgramFolder, EditionAndFolderWords)
{
    // Without MainErp.ini the edition is empty. The next lookup must see the file just written, so
    // the empty answer may not be remembered.
    EXPECT_EQ(os::edition(), "");
    os::IniFile(dir + "/MainErp.ini").writeString("BASE", "EDITION", "Ostrovane");
    EXPECT_EQ(os::edition(), "ostrovane");
    // This folder is never created: the word is looked for in the path text, ignoring case.
    os::setProgramDir(dir + "/Cobrisk-Shop");
    EXPECT_TRUE(os::programDirContains("cobrisk"));
    EXPECT_FALSE(os::programDirContains("rimlode"));
}

TEST_F(ProgramFolder, PlainFiles)
{
    // The literal is split after the BOM because a hex escape takes in every hex digit that
    // follows, and the D and a of Database are such digits.
    touch(dir + "/dbconfig.txt", "\xEF\xBB\xBF"
                                 "Database=localhost:x.fdb\r\nUser_Name=sysdba\r\n\r\nPassword=p\n");
    // The BOM and both kinds of line ending are removed and the blank line is kept. The newline at
    // the end does not add an empty last line.
    EXPECT_EQ(os::readLines(os::programPath("dbconfig.txt")),
              QStringList({"Database=localhost:x.fdb", "User_Name=sysdba", "", "Password=p"}));
    EXPECT_TRUE(os::readLines(dir + "/none.txt").isEmpty());

    os::writeText(dir + "/version.info", QStringLiteral("1.0.0.0"));
    touch(dir + "/new.bin", "new");
    // The target already exists, a case in which QFile::copy would refuse.
    EXPECT_TRUE(os::copyFileOver(dir + "/new.bin", dir + "/version.info"));
    EXPECT_EQ(os::readLines(dir + "/version.info"), QStringList({"new"}));
    EXPECT_TRUE(os::removeFile(dir + "/version.info"));
    EXPECT_FALSE(os::fileExists(dir + "/version.info"));

    os::makePath(dir + "/a/b/c");
    EXPECT_TRUE(QFileInfo(dir + "/a/b/c").isDir());
    touch(dir + "/file");
    try {
        os::makePath(dir + "/file/sub");
        FAIL() << "a folder below a file cannot exist";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Cannot create " + dir + "/file/sub");
    }
}

TEST(Host, ValuesOfThisMachine)
{
    EXPECT_FALSE(os::hostName().isEmpty());
    const QString ip = os::localIP();
    // An empty address is accepted for a machine without a network, but the loopback address is
    // not, as it means nothing to other machines.
    EXPECT_NE(ip, "127.0.0.1");
    EXPECT_TRUE(ip.isEmpty() || ip.count('.') == 3) << ip.toStdString();
    const auto v = os::programVersion();
    EXPECT_EQ(os::programVersionText(), QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
    EXPECT_EQ(v[0], 1);

    os::setClipboardText(QStringLiteral("a\tb\r\n客戶"));
    EXPECT_EQ(os::clipboardText(), QStringLiteral("a\tb\r\n客戶"));
}

} // namespace
