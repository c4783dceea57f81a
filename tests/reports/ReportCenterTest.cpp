/*
 * Tests the report tree of the report center window: which groups and reports a role gets to see,
 * and what showing a sample and opening a report do. SetUp replaces the stored menu and rights
 * with a small set that holds rows meant to stay hidden for different causes. A test calls open()
 * once its data and files are in place, then reads the tree through groupLabels(), reportsOf() and
 * expanded(). Changes made to the rights or the login afterwards are picked up through the reload
 * button.
 */
#include "reports/FrmReportCenter.h"

#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ReportCenter : public ::testing::Test {
  protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::ProgramSession>("report_center", QString(), "CLERK1", "CLERK");
        session->exec("DELETE FROM REPORT_MENU");
        const char* menu[][4] = {
            {"1001", "應付帳款報表", "0", "Y"},         {"1001099", "應付帳款簡要表", "1001", "Y"},
            {"1001001", "應付帳款統計表", "1001", "Y"}, {"1001003", "停用的報表", "1001", "N"},
            {"1002", "應收帳款報表", "0", "Y"},         {"1002012", "員工收款沖帳統計表", "1002", "Y"},
            {"1002001", "應收帳款統計表", "1002", "Y"}, {"1003", "停用的群組", "0", "N"},
            {"1003001", "停用群組的報表", "1003", "Y"}, {"1099", "測試報表群組", "0", "Y"},
            {"1099001", "測試報表", "1099", "Y"},       {"1005", "沒有權限的群組", "0", "Y"},
            {"1005001", "沒有權限的報表", "1005", "Y"},
        };
        // The rows share SEQ 1 and 1001099 goes in before 1001001, so the order expected later,
        // 1001001 first, comes neither from SEQ nor from the order of insertion.
        for (const auto& m : menu)
            session->exec("INSERT INTO REPORT_MENU (ITEM_NO, ITEM_NAME, PARENT_NO, LINK_MODULE, SEQ, U_YN) "
                          "VALUES (?, ?, ?, '', '1', ?)",
                          {m[0], QString::fromUtf8(m[1]), m[2], m[3]});
        session->exec("DELETE FROM ORG_POWER_REPORT");
        // 1001003 and 1003001 are granted although they must not show: only U_YN, their own or
        // their group's, can then be what hides them.
        for (const char* item : {"1001001", "1001099", "1001003", "1002012", "1002001", "1003001", "1099001"})
            session->exec("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW) VALUES ('CLERK', ?, 1)", {item});
        // A right stored as 0 is a different case from having no row at all; it must hide 1005001
        // and, with it, the group 1005.
        session->exec("INSERT INTO ORG_POWER_REPORT (ORG_ID, ITEM_NO, S_PREVIEW) VALUES ('CLERK', 1005001, 0)");
    }
    void TearDown() override
    {
        // The window is deleted while its session still exists. In a test that failed before
        // open() the QPointer is null, and deleting null does nothing.
        delete center.data();
        session.reset();
    }
    void open()
    {
        center = static_cast<reports::TFormReportCenter*>(ui::createFormByClassName("TFormReportCenter"));
        center->resize(900, 600);
        center->show();
        tree = center->reportTree;
    }
    QStringList groupLabels() const
    {
        QStringList labels;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            labels << tree->topLevelItem(i)->text(0);
        return labels;
    }
    QStringList reportsOf(int group) const
    {
        // Reports carry their label in column 1, while groups carry theirs in column 0.
        QStringList labels;
        for (int i = 0; i < tree->topLevelItem(group)->childCount(); ++i)
            labels << tree->topLevelItem(group)->child(i)->text(1);
        return labels;
    }
    QList<bool> expanded() const
    {
        QList<bool> open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            open << tree->topLevelItem(i)->isExpanded();
        return open;
    }

    std::unique_ptr<testsupport::ProgramSession> session;
    QPointer<reports::TFormReportCenter> center;
    // Borrowed from the window: null before open(), and not to be used once center is deleted.
    QTreeWidget* tree = nullptr;
};

} // namespace

TEST_F(ReportCenter, ListsWhatTheRoleMayPreviewByGroupFirstGroupOpen)
{
    open();
    // Hidden: rows with U_YN N and rows under such a group, reports without the right, groups left
    // empty, and the seeded report that has no form.
    EXPECT_EQ(groupLabels(), (QStringList{"[1001]應付帳款報表", "[1002]應收帳款報表", "[1099]測試報表群組"}));
    EXPECT_EQ(reportsOf(0), (QStringList{"[1001001]應付帳款統計表", "[1001099]應付帳款簡要表"}));
    EXPECT_EQ(reportsOf(1), QStringList{"[1002001]應收帳款統計表"});
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(2), "1001001");
    EXPECT_TRUE(tree->isColumnHidden(2));
    EXPECT_EQ(expanded(), (QList<bool>{true, false, false}));
    // Only one group stays open at a time: opening the third closes the first.
    tree->topLevelItem(2)->setExpanded(true);
    EXPECT_EQ(expanded(), (QList<bool>{false, false, true}));
    testsupport::screenshot(center, "report_center");

    // A stored right that is neither 0 nor 1 is reported once and hides the report.
    session->exec("UPDATE ORG_POWER_REPORT SET S_PREVIEW = 2 WHERE ITEM_NO = 1099001");
    {
        testsupport::DialogScript script;
        script.expectMessage("輸入異常..!");
        center->reloadButton->click();
        EXPECT_EQ(script.pending(), 0);
    }
    // 1099001 was the only report in 1099, so the whole group goes with it.
    EXPECT_EQ(groupLabels(), (QStringList{"[1001]應付帳款報表", "[1002]應收帳款報表"}));

    // Also the administrator sees only what the role grants.
    session->logIn("SA", "NOBODY");
    // SetUp stored rights for CLERK only, so the role NOBODY has none and the tree ends empty.
    center->reloadButton->click();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(ReportCenter, ClickShowsTheSamplePictureDoubleClickOpensTheReport)
{
    // The folder comes first because QImage::save does not create it. The two pictures differ in
    // size, which is all the test compares: 40x30 is the stand-by picture, 80x60 belongs to
    // 1001099.
    QDir().mkpath(session->folder().file("smaplereport"));
    QImage(40, 30, QImage::Format_RGB32).save(session->folder().file("smaplereport/noimage.jpg"));
    QImage(80, 60, QImage::Format_RGB32).save(session->folder().file("smaplereport/1001099.jpg"));
    open();
    EXPECT_EQ(center->samplePicture->image().size(), QSize(40, 30));
    QTreeWidgetItem* withPicture = tree->topLevelItem(0)->child(1);
    center->showReportSample(withPicture);
    EXPECT_EQ(center->reportTitleLabel->text(), "[1001099]應付帳款簡要表");
    EXPECT_EQ(center->samplePicture->image().size(), QSize(80, 60));
    center->showReportSample(tree->topLevelItem(1)); // a group row changes nothing
    EXPECT_EQ(center->reportTitleLabel->text(), "[1001099]應付帳款簡要表");
    // 1001001 has no picture of its own, so the 40x30 one returns instead of the previous
    // report's.
    center->showReportSample(tree->topLevelItem(0)->child(0));
    EXPECT_EQ(center->samplePicture->image().size(), QSize(40, 30));

    // The test report's form exists: each double click opens a window of its own.
    QTreeWidgetItem* testReport = tree->topLevelItem(2)->child(0);
    center->openReport(testReport);
    center->openReport(testReport);
    QList<QWidget*> opened;
    // The caption picks out the two report windows, since the list also holds the report center
    // itself.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ui::captionOf(w) == "app=[1099001]測試報表")
            opened << w;
    EXPECT_EQ(opened.size(), 2);
    // The fixture deletes only the report center, so these windows are freed here, before the
    // session ends.
    qDeleteAll(opened);

    // A report whose form is not built yet says so.
    testsupport::DialogScript script;
    script.expectMessage("類別 TForm1001099 尚未註冊");
    // Emitting the tree's signal also tests its connection to the opening code, which the direct
    // calls above bypass.
    emit tree->itemDoubleClicked(tree->topLevelItem(0)->child(1), 1);
    EXPECT_EQ(script.pending(), 0);
}
