/*
 * Drives three modal pickers, for a date, for remark phrases and for payment terms, as a user
 * would. Each test queues its dialog handlers and message answers in a DialogScript before it
 * calls Show(); a handler then works the open dialog and returns its result, and the test reads
 * the chosen value afterwards. The date tests need no database, while the two list tests share one
 * that the schema upgrade has prepared. Tests that depend on the time replace the platform clock
 * and clear it again at their end.
 */
#include "core/FrmGetDate.h"
#include "core/FrmPaymentClass.h"
#include "core/FrmStkMemo.h"
#include "core/HostInfo.h"
#include "core/upgrade/Upgrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/text/DateText.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "support/DialogScript.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// --- date ------------------------------------------------------------------------------------------

TEST(GetDate, ShowsTheDefaultDateOrTodayAndGivesTheCallersMask)
{
    // A fixed today, far from the dates in the table, shows clearly when the picker fell back to
    // it.
    platform::setClock([] { return QDateTime(QDate(2020, 7, 9), QTime(10, 0)); });
    struct Case {
        const char* why;
        QString defaultDate;
        QDate shown;
    };
    // The first four rows are spellings of one day, 5 March 2014, with 14 read as 2014. The last
    // three are no dates and open on today.
    const Case cases[] = {
        {"the stored form", "2014/03/05", QDate(2014, 3, 5)},
        {"other separators and one-digit parts", "2014-3-5", QDate(2014, 3, 5)},
        {"a two-digit year", "14.03.05", QDate(2014, 3, 5)},
        {"eight digits", "20140305", QDate(2014, 3, 5)},
        {"30 February is no date", "2014/02/30", QDate(2020, 7, 9)},
        {"an empty box", "", QDate(2020, 7, 9)},
        {"text", "abc", QDate(2020, 7, 9)},
    };
    for (const Case& c : cases) {
        testsupport::DialogScript script;
        core::TFormGetDate* d = core::TFormGetDate::init();
        d->sDefaultDate = c.defaultDate;
        script.expectDialog("TFormGetDate", [&](QDialog&) {
            EXPECT_EQ(d->calendar->selectedDate(), c.shown) << c.why;
            d->okButton->click();
            return d->result();
        });
        EXPECT_TRUE(d->Show()) << c.why;
        // The mask is in capitals here and in small letters in the next test, and both give the
        // month. In Qt's own format strings mm would mean minutes, hence the different spelling on
        // the right.
        EXPECT_EQ(d->GetDate("YYYY/MM/DD").toString(), c.shown.toString("yyyy/MM/dd")) << c.why;
        // The picker outlives Show() so that its value can be read, and the test has to delete it.
        delete d;
    }
    platform::setClock({});
}

TEST(GetDate, ConfirmsByButtonOrDoubleClickOnlyInThisShowing)
{
    testsupport::DialogScript script;
    core::TFormGetDate* d = core::TFormGetDate::init();
    d->sDefaultDate = "2014/03/05";
    script.expectDialog("TFormGetDate", [&](QDialog&) {
        // Emitting the signal does not move the selection, so the date is selected first, as the
        // first click of a double click would do.
        d->calendar->setSelectedDate(QDate(2014, 3, 6));
        emit d->calendar->confirmed(QDate(2014, 3, 6));
        return d->result();
    });
    script.expectDialog("TFormGetDate", [&](QDialog&) {
        d->cancelButton->click();
        return d->result();
    });
    // This handler touches nothing, so the result it returns is whatever the dialog holds at the
    // start of the showing.
    script.expectDialog("TFormGetDate", [&](QDialog&) { return d->result(); });
    EXPECT_TRUE(d->Show());
    EXPECT_EQ(d->GetDate("yyyy/mm/dd").toString(), "2014/03/06");
    EXPECT_FALSE(d->Show());
    EXPECT_FALSE(d->Show()); // a previous confirmation does not carry over
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    delete d;
}

// --- remark phrases and payment terms ------------------------------------------------------------------

class ListPickers : public ::testing::Test {
  protected:
    // The phrase and payment tables come with the schema upgrade.
    static void SetUpTestSuite()
    {
        conn = new db::Connection(testsupport::embeddedParams(testsupport::freshDatabase("pickers")));
        // The upgrade has to succeed before either test runs, because both pickers read tables it
        // creates.
        core::UpgradeOptions o;
        o.programDir = testsupport::tempDir();
        o.programVersion = core::GetExeVersion();
        o.localDatabase = true;
        ASSERT_FALSE(core::upgradeDatabase(*conn, o).failed());
    }
    static void TearDownTestSuite()
    {
        delete conn;
        conn = nullptr;
    }
    static int count(const QString& sql, const QVariantList& values = {}) { return conn->scalar(sql, values).toInt(); }

    static inline db::Connection* conn = nullptr;
};

TEST_F(ListPickers, RemarkPhrasesAreKeptAtOnceAndComposeTheText)
{
    int stamp = 0;
    // Each reading is one millisecond later than the one before, so ids made from the time differ.
    // The first group gets 240506-070809 001, from 2024-05-06 07:08:09.001; an additional earlier
    // reading of the clock would change that number. The lambda refers to the local counter, so it
    // must not stay installed after this test.
    platform::setClock([&] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, ++stamp)); });
    testsupport::DialogScript script;
    core::TFormStkMemo* d = core::TFormStkMemo::init(*conn);
    script.expectDialog("TFormStkMemo", [&](QDialog&) {
        data::ClientDataSet& groups = *d->CDS_Group;
        data::ClientDataSet& items = *d->CDS_Item;
        groups.append();
        groups.fieldByName("GROUP_NAME")->setAsString("顏色");
        groups.post();
        EXPECT_EQ(groups.fieldByName("GROUP_ID")->asString(), "240506-070809 001");
        for (const char* phrase : {"紅", "藍"}) {
            items.append();
            items.fieldByName("ITEM_NAME")->setAsString(QString::fromUtf8(phrase));
            items.post();
        }
        // Counted while the dialog is still open: posting a record must already have written it to
        // the table.
        EXPECT_EQ(count("SELECT COUNT(*) FROM STK_MEMO WHERE GROUP_ID = '240506-070809 001'"), 2);
        groups.append();
        groups.fieldByName("GROUP_NAME")->setAsString("空組");
        groups.post();
        EXPECT_EQ(items.recordCount(), 0); // the new group's phrases

        // Moving back to the first group has to bring its two phrases back into the item list.
        groups.first();
        EXPECT_EQ(items.recordCount(), 2);
        // The group name adds its text with a colon, then each phrase is appended as it stands.
        // The first phrase is taken twice and the last once, so repeats are kept.
        d->appendGroup();
        d->appendPhrase();
        d->appendPhrase();
        items.last();
        d->appendPhrase();
        EXPECT_EQ(d->memoEdit->toPlainText(), "顏色:紅紅藍");

        d->SBtnDeleteGroup->click(); // has phrases: stays
        EXPECT_EQ(count("SELECT COUNT(*) FROM STK_MEMO_GROUP"), 2);
        // The question is answered No, so both phrases must remain.
        d->SBtnDeleteItem->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM STK_MEMO"), 2);
        groups.last();
        d->SBtnDeleteGroup->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM STK_MEMO_GROUP"), 1);
        d->SBtnTake->click();
        return d->result();
    });
    // The three questions have the same text, so only their order ties each answer to its click.
    // The first is answered Yes and the group still stays, because it has phrases.
    script.expectMessage("確定刪除該筆摘要備註資料  ?", ui::Yes); // the group with phrases
    script.expectMessage("確定刪除該筆摘要備註資料  ?", ui::No);  // a phrase, answered No
    script.expectMessage("確定刪除該筆摘要備註資料  ?", ui::Yes); // the empty group
    ASSERT_TRUE(d->Show());
    EXPECT_EQ(d->GetMemo(), "顏色:紅紅藍");

    // Closing without taking keeps the list edits, and the next showing starts with an empty text.
    script.expectDialog("TFormStkMemo", [&](QDialog&) {
        EXPECT_EQ(d->memoEdit->toPlainText(), "");
        EXPECT_EQ(d->CDS_Group->recordCount(), 1);
        d->CDS_Item->first();
        d->CDS_Item->edit();
        d->CDS_Item->fieldByName("ITEM_NAME")->setAsString("綠");
        d->CDS_Item->post();
        // Rejecting discards only the composed text; the phrase changed just before was saved when
        // it was posted.
        d->reject();
        return d->result();
    });
    EXPECT_FALSE(d->Show());
    EXPECT_EQ(count("SELECT COUNT(*) FROM STK_MEMO WHERE ITEM_NAME = ?", {QStringLiteral("綠")}), 1);
    delete d;
    platform::setClock({});
}

TEST_F(ListPickers, PaymentTermsGiveTheCodeOnly)
{
    conn->exec("INSERT INTO PAYMENT_CLASS (PAYMENT_CLASSID, PAYMENT_CLASSNAME) VALUES ('M30', '月結30天')");
    testsupport::DialogScript script;
    core::TFormPaymentClass* d = core::TFormPaymentClass::init(*conn);
    script.expectDialog("TFormPaymentClass", [&](QDialog&) {
        data::ClientDataSet& list = *d->CDS_Payment;
        EXPECT_EQ(d->termsGrid->columnWidth(0), 135);
        list.append();
        // The apostrophe checks that the code is saved, located and deleted as data and does not
        // break a statement.
        list.fieldByName("PAYMENT_CLASSID")->setAsString("C'O");
        list.fieldByName("PAYMENT_CLASSNAME")->setAsString("貨到付款");
        list.post();
        EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT_CLASS WHERE PAYMENT_CLASSID = ?", {QStringLiteral("C'O")}), 1);
        list.locate("PAYMENT_CLASSID", "M30");
        // Text already in the box must be replaced by the code, not extended, unlike the remark
        // picker's text.
        d->codeEdit->setText("old text");
        d->takeCode();
        EXPECT_EQ(d->codeEdit->text(), "M30");
        list.locate("PAYMENT_CLASSID", "C'O");
        // Deleting C'O leaves M30 as the only row, and the code taken earlier stays in the box for
        // the final take.
        d->SBtnDelete->click();
        EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT_CLASS"), 1);
        d->SBtnTake->click();
        return d->result();
    });
    script.expectMessage("確定刪除該筆摘要備註資料  ?", ui::Yes);
    ASSERT_TRUE(d->Show());
    EXPECT_EQ(d->GetMemo(), "M30");
    delete d;
}

} // namespace
