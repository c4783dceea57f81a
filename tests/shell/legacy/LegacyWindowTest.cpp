// The import window: the data-link file, a run of the ticked steps and the automatic mode.
#include "LegacyFixture.h"

#include "platform/ui/FormRegistry.h"
#include "shell/FrmZentroSQLToTallyvo.h"
#include "support/DialogScript.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace legacytest {

using testsupport::DialogScript;

// Drives the import window end to end: a data-link file is written first, the window is created
// from the form registry and shown, and steps are then run by hand or by timer. Results are read
// from the window's log and, for the successful run, from the target tables. The tests share the
// fixture's session folder and databases, so source rows and the link file must be in place before
// the run that reads them. Message boxes are answered by a DialogScript, which has to expect a
// message before the call that raises it.
class LegacyWindowTest : public LegacyTest {
  protected:
    /// The window as the main window makes it, on "dblink.udl" beside the program.
    std::unique_ptr<shell::TFormZentroSQLToTallyvo> open(const QString& odbc)
    {
        const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                            "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"") +
                             odbc + QStringLiteral("\"\r\n");
        // FF FE is the UTF-16 little-endian byte order mark. QString counts 16-bit units, so the
        // byte length is twice size(); passing size() alone would cut the file in half.
        QByteArray bytes("\xff\xfe");
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        session->folder().write(QStringLiteral("dblink.udl"), bytes);
        std::unique_ptr<shell::TFormZentroSQLToTallyvo> w(static_cast<shell::TFormZentroSQLToTallyvo*>(
            ui::createFormByClassName(QStringLiteral("TFormZentroSQLToTallyvo"))));
        w->show();
        return w;
    }
    static void tick(shell::TFormZentroSQLToTallyvo& w, shell::LegacyStep step)
    {
        // The enum value doubles as the row in the list, so reordering either one alone would tick
        // the wrong step.
        w.stepsList->item(int(step))->setCheckState(Qt::Checked);
    }
    static QStringList log(shell::TFormZentroSQLToTallyvo& w) { return w.logText->toPlainText().split('\n'); }
};

TEST_F(LegacyWindowTest, ARunTakesTheTickedStepsInOrderThroughTheDataLink)
{
    legacyRow("SSTOCK", {"A100", "", "螺絲", "", "", "", "支", "", "1", "", "", "", ""});
    legacyRow("pdept", {"D1", "業務部"});
    auto w = open(connectionString());
    EXPECT_TRUE(w->billDateCheck->isChecked());
    tick(*w, shell::LegacyStep::Departments);
    tick(*w, shell::LegacyStep::Products);
    EXPECT_TRUE(w->runImport());
    // Departments was ticked first, yet products are logged first: the list's order decides, not
    // the order of ticking.
    EXPECT_EQ(log(*w), QStringList({"商品資料資料讀取中...", "商品資料資料寫入完成...", "部門資料資料讀取中...",
                                    "部門資料資料寫入完成..."}));
    EXPECT_EQ(row("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = 'A100'"), "螺絲");
    EXPECT_EQ(row("SELECT DEPART_NAME FROM CORP_DEPART WHERE DEPART_ID = 'D1'"), "業務部");
}

TEST_F(LegacyWindowTest, AnUnreachableDatabaseIsToldAndEachRunTriesAgain)
{
    DialogScript script;
    script.expectMessage(QStringLiteral("無法連線至資料來源"));
    auto w = open(QStringLiteral("DRIVER={NoSuchDriver};UID=sa;PWD=s3cret"));
    tick(*w, shell::LegacyStep::Products);
    tick(*w, shell::LegacyStep::Departments);
    // The first expected message belongs to opening the window, this one to the run, which has to
    // try the connection again.
    script.expectMessage(QStringLiteral("無法連線至資料來源"));
    EXPECT_FALSE(w->runImport());
    EXPECT_EQ(log(*w), QStringList({"商品資料資料讀取中...", "商品資料已轉入 0 筆，其後未轉入"}))
        << "the run ends at the failing step";
    // The password is part of the connection string, so an error text that echoed that string
    // would reveal it.
    for (const ui::MessageRequest& m : script.messages())
        EXPECT_FALSE(m.text.contains("s3cret"));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(LegacyWindowTest, AutomaticModeRunsEveryIntervalAndGoesOnAfterARunThatFailed)
{
    DialogScript script;
    auto w = open(connectionString());
    struct Case {
        const char* interval;
        int ms;
    };
    // The interval is in minutes: "5" gives 5 × 60000 = 300000 ms, while "x" and "0" both end up
    // at one minute.
    for (const Case& c : {Case{"x", 60000}, Case{"5", 300000}, Case{"0", 60000}}) {
        w->intervalEdit->setText(c.interval);
        w->autoModeCheck->click();
        EXPECT_TRUE(w->autoTimer->isActive());
        EXPECT_EQ(w->autoTimer->interval(), c.ms) << c.interval;
        for (int i = 0; i < w->stepsList->count(); ++i)
            EXPECT_EQ(w->stepsList->item(i)->checkState(), Qt::Checked);
        // The second click stops the timer and clears the ticks, so the next case starts from the
        // off state.
        w->autoModeCheck->click();
        EXPECT_FALSE(w->autoTimer->isActive());
        EXPECT_EQ(w->stepsList->item(0)->checkState(), Qt::Unchecked);
    }

    // A run that fails (the legacy table is gone) leaves the timer running for the next one.
    w->intervalEdit->setText("1");
    w->autoModeCheck->click();
    for (int i = 0; i < 600; ++i)
        w->logText->appendPlainText("old");
    legacy.exec("DROP TABLE SSTOCKKIND");
    script.expectMessage(QStringLiteral("SSTOCKKIND"));
    // Called directly, so the test need not wait out the one-minute interval.
    w->runOnTimer();
    const QStringList lines = log(*w);
    // Asserted rather than expected, because the lines below index up to lines[3].
    ASSERT_EQ(lines.size(), 4) << "the long log was cleared first";
    EXPECT_TRUE(lines[0].endsWith("Staring..."));
    EXPECT_EQ(lines[1], "商品類別資料讀取中...");
    EXPECT_EQ(lines[2], "商品類別已轉入 0 筆，其後未轉入");
    EXPECT_TRUE(lines[3].startsWith("轉入中斷"));
    EXPECT_TRUE(w->autoTimer->isActive());
    EXPECT_EQ(script.pending(), 0);
}

} // namespace legacytest
