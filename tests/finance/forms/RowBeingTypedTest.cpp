// A row being typed on a page, its last cell still open in the grid's editor, and then every button
// the clerk can press on the window instead of Enter: whatever the button does, the typed row is
// not lost. It is taken first (posted, its value stored in the rows) or the button leaves it being
// typed, and then it has done nothing to the page's rows behind the clerk's back. One table of the
// forms whose pages take typed rows, trade and finance alike; the buttons are the ones the window
// shows, found as a clerk sees them, so a button added later is pressed too.
#include "core/document/LineBillForm.h"
#include "finance/forms/FinanceForms.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/Clerk.h"
#include "support/DialogScript.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QDate>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace {

using financetest::FinanceForms;
using testsupport::settle;

using Told = testsupport::AnswerYes;

/// A box of the header typed into, and what.
struct Box {
    const char* name;
    const char* text;
};

/// A cell of the row typed, and what.
struct Cell {
    const char* field;
    const char* text;
};

struct Page {
    const char* name;
    int item;
    QList<Box> header;   ///< what the document needs before its rows
    const char* grid;    ///< the grid of the page, by its object name
    QList<Cell> cells;   ///< typed in turn, each left with Enter but the last, whose editor stays open
    bool walked = false; ///< the cells typed where Enter takes the clerk, from the grid's first
    /// What the clerk did before the row (a source document named, the open documents loaded).
    std::function<void(core::TFormDataClass&)> before = {};
};

/// The document a new one is made from, named in its header.
std::function<void(core::TFormDataClass&)> fromSource(const char* kind, const char* number)
{
    return [kind, number](core::TFormDataClass& f) {
        f.CDS_DataMaster->fieldByName(QStringLiteral("SOURCE_TYPE"))->setAsString(QString::fromLatin1(kind));
        f.CDS_DataMaster->fieldByName(QStringLiteral("SOURCE_ID"))->setAsString(QString::fromLatin1(number));
    };
}

/// The party's open documents loaded, as 載入單據 does.
void openDocumentsLoaded(core::TFormDataClass& f)
{
    QTest::mouseClick(f.findChild<QAbstractButton*>(QStringLiteral("SBtnLoad")), Qt::LeftButton);
    settle();
}

void PrintTo(const Page& p, std::ostream* out)
{
    *out << p.name;
}

const Page kPages[] = {
    {"sale lines", 36, {{"wwDBLookupCombo3", "C1"}}, "DBGrid2", {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}}},
    {"sale lines with an order to import",
     36,
     {{"wwDBLookupCombo3", "C1"}},
     "DBGrid2",
     {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}},
     false,
     fromSource("BB", "TB-ORD")},
    {"purchase lines", 31, {{"wwDBLookupCombo3", "S1"}}, "DBGrid2", {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}}},
    {"sales return lines", 37, {{"wwDBLookupCombo3", "C1"}}, "DBGrid2", {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}}},
    {"customer order lines", 41, {{"wwDBLookupCombo3", "C1"}}, "DBGrid2", {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}}},
    {"stock adjustment lines", 45, {}, "DBGrid2", {{"TEMPPRODID", "TBP1"}, {"V_QTY", "7"}}},
    {"journal voucher lines",
     66,
     {},
     "DBGrid2",
     {{"CORD_NAME", "1"}, {"ACCOUNT_ID", "5101"}, {"V_AMOUNT", "137"}},
     true},
    {"payment cheques", 64, {{"wwDBLookupCombo3", "S1"}}, "DBGrid4", {{"CHK_ID", "TB-P1"}, {"AMT", "137"}}},
    {"payment cheques after loading",
     64,
     {{"wwDBLookupCombo3", "S1"}},
     "DBGrid4",
     {{"CHK_ID", "TB-P2"}, {"AMT", "137"}},
     false,
     openDocumentsLoaded},
    {"payment add and deduct rows",
     64,
     {{"wwDBLookupCombo3", "S1"}},
     "DBGrid3",
     {{"PLUS_ITEMID", "F1"}, {"V_PLUS_AMT", "137"}}},
    {"receipt cheques", 65, {{"wwDBLookupCombo3", "C1"}}, "DBGrid4", {{"CHK_ID", "TB-R1"}, {"AMT", "137"}}},
    {"receipt cheques after loading",
     65,
     {{"wwDBLookupCombo3", "C1"}},
     "DBGrid4",
     {{"CHK_ID", "TB-R2"}, {"AMT", "137"}},
     false,
     openDocumentsLoaded},
    {"sales invoice items",
     145,
     {{"wwDBLookupCombo3", "C1"}},
     "DBGrid3",
     {{"INVOICE_ITEMID", "01"}, {"ITEM_AMT", "137"}}},
    {"purchase invoice items",
     144,
     {{"wwDBLookupCombo3", "S1"}},
     "DBGrid3",
     {{"INVOICE_ITEMID", "01"}, {"ITEM_AMT", "137"}}},
    {"collection cheques", 67, {{"wwDBLookupCombo1", "K1"}}, "DBGrid2", {{"CHK_ID", "TB-G1"}}},
    {"endorsement cheques", 68, {{"wwDBLookupCombo1", "S1"}}, "DBGrid2", {{"CHK_ID", "TB-G1"}}},
    {"assembly produced lines", 131, {}, "DBGrid2", {{"TEMPPRODID", "TBK"}, {"V_QTY", "3"}}},
    {"assembly produced lines with an order to import",
     131,
     {},
     "DBGrid2",
     {{"TEMPPRODID", "TBK"}, {"V_QTY", "3"}},
     false,
     fromSource("BB", "TB-ORD")},
};

/// A button that belongs to a Qt control's own make-up, the record toolbar, or a grid's cell.
bool notAPageButton(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QMdiSubWindow*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QScrollBar*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QCalendarWidget*>(p) ||
            qobject_cast<const widgets::RecordToolbar*>(p) || qobject_cast<const widgets::DataGrid*>(p))
            return true;
    return false;
}

QString nameOf(const QAbstractButton* b)
{
    return b->objectName() + QLatin1Char('"') + b->text() + QLatin1Char('"');
}

/// Whether the text typed stands in the field as the field shows it.
bool same(const data::Field& f, const QString& typed)
{
    bool number = false;
    const double typedNumber = typed.toDouble(&number);
    return number && !f.asString().trimmed().isEmpty() ? f.asFloat() == typedNumber : f.asString().trimmed() == typed;
}

class RowBeingTyped : public FinanceForms, public ::testing::WithParamInterface<Page> {
  protected:
    static void SetUpTestSuite()
    {
        FinanceForms::SetUpTestSuite();
        for (int item : {31, 36, 37, 41, 45, 64, 65, 66, 67, 68, 131, 144, 145})
            session->grantAll(QStringLiteral("CLERK"), item);
        session->exec("INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ACTIVE_YN) VALUES ('A01', '王出納', 'Y')");
        session->exec("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('C1', '大同商行')");
        session->exec("INSERT INTO SUPPLIER (CORP_ID, CORP_NAME) VALUES ('S1', '永豐紙業')");
        session->exec("INSERT INTO INVOICE_ITEM (INVOICE_ITEMID, INVOICE_ITEMNAME) VALUES ('01', '貨款')");
        session->exec("INSERT INTO PLUS_ITEM (PLUS_ITEMID, PLUS_ITEMNAME, ITEM_REMARK, ACCOUNT_ID) VALUES ('F1', "
                      "'運費', '', '2151')");
        session->exec("INSERT INTO BANK_ITEM (BANK_ID, BANK_NAME) VALUES ('004', '臺灣銀行')");
        session->exec("INSERT INTO BANK_ACCOUNT (ACNT_ID, ACNT_NAME, ACNT_NO, BANK_ID, BANK_NAME, BEFORE_AMT, NOW_AMT) "
                      "VALUES ('K1', '活存', '0100-K1', '004', '臺灣銀行', 10000, 10000)");
        session->exec("INSERT INTO CHK_RCV (CHK_ID, RCVDATE, CORP_ID, CORP_NAME, EXPDATE, ADVDATE, MONEY_ID, "
                      "MONEY_RATE, AMT, CURR_AMT, CHK_KIND, AGREE_YN, CHK_TYPE, KEYINTIME) VALUES ('TB-G1', "
                      "'2026/01/05', 'C1', '大同商行', '2026/03/01', '2026/03/01', 'NTD', 1, 700, 700, '支票', 'N', "
                      "'0', '2026010512000000')");
        for (const char* p : {"TBP1", "TBP2"}) {
            session->exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, "
                          "STOP_IN_YN) VALUES (?, '影印紙', 'Y', '個', 100, 'NTD', 'N')",
                          {QString::fromLatin1(p)});
            session->exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, FIRST_COST, BEFORE_QTY, "
                          "NOW_QTY) VALUES (?, 60, 60, 60, 60, 100, 100)",
                          {QString::fromLatin1(p)});
            session->exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES (?, '001', 100, 100)",
                          {QString::fromLatin1(p)});
        }
        session->exec("INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STK_QTY_YN, UNIT_ID, SALE_PRICE, MONEY_ID, "
                      "STOP_IN_YN) VALUES ('TBK', '影印紙組', 'Y', '組', 300, 'NTD', 'N')");
        session->exec("INSERT INTO PRODUCT2 (PROD_ID, STD_COST, LAST_COST, AVG_COST, FIRST_COST, BEFORE_QTY, "
                      "NOW_QTY) VALUES ('TBK', 120, 120, 120, 120, 10, 10)");
        session->exec("INSERT INTO STORE_QTY (PROD_ID, STOCK_ID, BEFORE_QTY, NOW_QTY) VALUES ('TBK', '001', 10, 10)");
        session->exec("INSERT INTO PROD_BOM (PROD_ID, DE_PROD_ID, DE_QTY, DIV_C) VALUES ('TBK', 'TBP1', 2, 1)");
        // Open documents to load: a purchase of S1 and a sale to C1.
        session->exec(
            "INSERT INTO PURCHASE_MASTER (MASTERBILLID, FLAG, BILL_DATE, SUPP_CORP_ID, TOTAL_SURPLUS, SURPLUS, "
            "PAYED_AMT, INVOICE_NUM) VALUES ('TB-AC', '進貨單', ?, 'S1', 500, 500, 0, '')",
            {QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))});
        session->exec(
            "INSERT INTO CUSTSALE_MASTER (MASTERBILLID, FLAG, BILL_DATE, CUST_CORP_ID, TOTAL_SURPLUS, SURPLUS, "
            "PAYED_AMT, INVOICE_NUM) VALUES ('TB-BC', '銷貨單', ?, 'C1', 500, 500, 0, '')",
            {QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))});
        // A customer order the documents can import their lines from.
        session->exec("INSERT INTO CUSTORDER_MASTER (MASTERBILLID, FLAG, BILL_DATE, CUST_CORP_ID) VALUES ('TB-ORD', "
                      "'訂購單', '2026/01/05', 'C1')");
        session->exec("INSERT INTO CUSTORDER_DETAIL (MASTERBILLID, KEYINTIME, TEMPPRODID, PROD_ID, V_QTY, QTY) VALUES "
                      "('TB-ORD', '1', 'TBP2', 'TBP2', 2, 2)");
    }

    static widgets::DataGrid* gridOf(core::TFormDataClass& f, const Page& p)
    {
        return f.findChild<widgets::DataGrid*>(QString::fromLatin1(p.grid));
    }

    /// A new document with its header typed, its grid's page shown and the row typed into it, the
    /// last cell's editor open.
    static void typeRow(core::TFormDataClass& f, const Page& p)
    {
        QTest::mouseClick(f.newButton, Qt::LeftButton);
        settle();
        ASSERT_EQ(f.CDS_DataMaster->state(), data::DataSetState::Insert);
        for (const Box& b : p.header) {
            type(child(f, b.name), QString::fromUtf8(b.text));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
        }
        if (p.before)
            p.before(f);
        widgets::DataGrid* grid = gridOf(f, p);
        ASSERT_NE(grid, nullptr);
        // The page of the grid, as the clerk clicks its tab.
        for (QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
            if (auto* pages = qobject_cast<QTabWidget*>(w))
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(grid))
                        pages->setCurrentIndex(i);
        settle();
        ASSERT_TRUE(grid->isVisible());
        grid->setFocus();
        settle();
        data::ClientDataSet* rows = grid->dataSource()->dataSet();
        if (!p.walked && !rows->isEditing())
            rows->append();
        for (int i = 0; i < p.cells.size(); ++i) {
            if (!p.walked) {
                grid->editField(QString::fromLatin1(p.cells[i].field));
                settle();
                ASSERT_TRUE(grid->isEditingCell()) << p.cells[i].field;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            }
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(p.cells[i].text));
            if (i + 1 < p.cells.size()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                settle();
            }
        }
        ASSERT_TRUE(grid->isEditingCell());
    }

    /// Where the typed row is now: "posted", "typed" (still being typed, in its editor or its
    /// record), or "" when it is gone.
    static QString whereIsTheRow(core::TFormDataClass& f, const Page& p)
    {
        widgets::DataGrid* grid = gridOf(f, p);
        data::ClientDataSet* rows = grid->dataSource()->dataSet();
        const Cell& last = p.cells.last();
        const QString typed = QString::fromLatin1(last.text);
        // The editor still open, though another window may have the focus now.
        if (auto* editor =
                grid->isEditingCell() ? qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())) : nullptr;
            editor && editor->text().remove(QLatin1Char(',')) == typed)
            return QStringLiteral("typed");
        if (!rows->active())
            return {};
        data::Field* field = rows->fieldByName(QString::fromLatin1(last.field));
        for (int r = 0; r < rows->recordCount(); ++r) {
            data::ClientDataSet::RowScope at(*rows, r);
            if (same(*field, typed))
                return QStringLiteral("posted");
        }
        if (rows->isEditing() && same(*field, typed))
            return QStringLiteral("typed");
        return {};
    }

    /// The buttons the clerk sees on the window while the row is typed, other than the record
    /// toolbar's, the side bar's (they sort, search and lay out the list of stored records), the
    /// grid's own and those that take the current row out (移除, 刪除細項: the row typed is the one
    /// they are pressed for).
    static QList<QAbstractButton*> pageButtons(core::TFormDataClass& f)
    {
        QList<QAbstractButton*> out;
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || !b->isEnabled() || notAPageButton(b) || f.sideBar->isAncestorOf(b))
                continue;
            if (b->isCheckable() && !qobject_cast<QToolButton*>(b))
                continue; // a check box or a choice holds a value; it acts on nothing
            const QString text = b->text().trimmed();
            if (text == QStringLiteral("移除") || text == QStringLiteral("刪除細項"))
                continue;
            out << b;
        }
        return out;
    }
};

TEST_P(RowBeingTyped, EveryButtonTakesTheRowBeingTypedOrLeavesItAndThePageAlone)
{
    const Page& p = GetParam();
    auto& f = open(p.item);
    QStringList names;
    int buttons = 0;
    {
        Told quiet;
        typeRow(f, p);
        if (HasFatalFailure())
            return;
        buttons = int(pageButtons(f).size());
        for (QAbstractButton* b : pageButtons(f))
            names << nameOf(b);
        f.cancelQuietly();
    }
    ASSERT_GT(buttons, 0);
    for (int i = 0; i < buttons; ++i) {
        Told told;
        typeRow(f, p);
        if (HasFatalFailure())
            return;
        const QList<QAbstractButton*> now = pageButtons(f);
        QStringList nowNames;
        for (QAbstractButton* b : now)
            nowNames << nameOf(b);
        ASSERT_EQ(nowNames, names);
        QPointer<QAbstractButton> b = now.at(i);
        const QString name = nameOf(b);
        data::ClientDataSet* rows = gridOf(f, p)->dataSource()->dataSet();
        const int before = rows->recordCount();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        const QString where = whereIsTheRow(f, p);
        const std::string trace = (name + QStringLiteral(": ") + told.texts.join(QLatin1String(" | "))).toStdString();
        EXPECT_FALSE(where.isEmpty()) << "the typed row is lost at " << trace;
        if (where == QLatin1String("typed")) {
            EXPECT_EQ(rows->recordCount(), before) << "rows changed while the row is still being typed at " << trace;
        }
        if (f.CDS_DataMaster->isEditing())
            f.cancelQuietly();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &f && w->isVisible() && qobject_cast<ui::Form*>(w))
                w->close();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPage, RowBeingTyped, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

} // namespace
