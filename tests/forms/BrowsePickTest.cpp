// The search dialog's pick of more rows than the server takes in one IN list, on every form that
// browses a table through the base form: master data and documents alike.
#include "core/FrmDataClass.h"
#include "core/FrmSearchData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct BrowseCase {
    int item;          ///< the menu row the form opens from
    const char* table; ///< the table it browses
    const char* key;   ///< the column naming a row
    const char* name;  ///< a required name column filled for each row
};

void PrintTo(const BrowseCase& c, std::ostream* os)
{
    *os << c.table;
}

// The server refuses an IN list above 1,500 values; 1,600 rows cross that in every form.
constexpr int kRows = 1600;

class BrowsePick : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowsePick, PickingMoreRowsThanOneInListTakesShowsThemAll)
{
    const BrowseCase& c = GetParam();
    testsupport::ProgramSession session(QStringLiteral("pick_%1").arg(c.item));
    QDir().mkpath(session.dir() + QStringLiteral("/component"));
    db::Connection& conn = session.connection();
    conn.startTransaction();
    {
        db::Query insert(conn, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                   .arg(QLatin1String(c.table), QLatin1String(c.key), QLatin1String(c.name)));
        for (int i = 0; i < kRows; ++i) {
            insert.bind(0, QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
            insert.bind(1, QStringLiteral("名%1").arg(i));
            insert.exec();
        }
    }
    conn.commit();
    db::Query menu(conn, QStringLiteral("SELECT ITEM_NAME, WINFORMNAME FROM SYS_MENU WHERE ITEM_NO = ?"));
    menu.bind(0, c.item);
    menu.open();
    ASSERT_TRUE(menu.next());
    std::unique_ptr<core::TFormDataClass> form(
        dynamic_cast<core::TFormDataClass*>(ui::createFormByClassName('T' + menu.asString(1))));
    ASSERT_NE(form, nullptr);
    form->setCaption(QStringLiteral("app=%1<%2>").arg(c.item).arg(menu.asString(0)));
    form->show();
    form->fireFormTimer();

    testsupport::DialogScript script;
    script.expectDialog(QStringLiteral("TFormSearchData"), [&](QDialog& dialog) {
        auto& d = static_cast<core::TFormSearchData&>(dialog);
        // Some forms list only their first rows: the search finds every row made here.
        d.fieldBox->setCurrentIndex(d.fieldNameBox->findText(QLatin1String(c.name)));
        d.matchModeGroup->setItemIndex(2);
        d.keywordEdit->setText(QStringLiteral("名"));
        d.searchButton->click();
        EXPECT_EQ(d.resultGrid->model()->rowCount(), kRows);
        d.BTCMDOKALL->click();
        d.BTCMDOK->click();
        return d.result();
    });
    form->SBtnSearch->click();
    form->CDS_DataMaster->fetchAll(); // lists of many rows read the rest as the grid scrolls
    EXPECT_EQ(form->CDS_DataMaster->recordCount(), kRows);
}

INSTANTIATE_TEST_SUITE_P(EveryBrowsingForm, BrowsePick,
                         ::testing::Values(BrowseCase{17, "CUST_CLASS", "CLASS_ID", "CLASS_NAME"},
                                           BrowseCase{28, "PRODUCT", "PROD_ID", "PROD_NAME"},
                                           BrowseCase{27, "CUSTOMER", "CORP_ID", "CORP_NAME"},
                                           BrowseCase{26, "SUPPLIER", "CORP_ID", "CORP_NAME"},
                                           BrowseCase{80, "EMPLOYEE", "EMPLOYEE_ID", "EMPLOYEE_NAME"},
                                           BrowseCase{81, "ORG_ITEM", "ORG_ID", "ORG_NAME"},
                                           BrowseCase{41, "CUSTORDER_MASTER", "MASTERBILLID", "CUST_CORP_NAME"}),
                         [](const auto& info) { return std::string(info.param.table); });

// The quick search and the sort list read the list anew; over a record being typed they refuse and
// keep it, rather than dropping it unasked.
TEST(BrowseTools, ARecordBeingTypedIsKeptWhenTheListWouldBeReadAnew)
{
    testsupport::ProgramSession session(QStringLiteral("browse_typing"));
    QDir().mkpath(session.dir() + QStringLiteral("/component"));
    std::unique_ptr<core::TFormDataClass> form(
        dynamic_cast<core::TFormDataClass*>(ui::createFormByClassName(QStringLiteral("TFormCustomer"))));
    ASSERT_NE(form, nullptr);
    form->setCaption(QStringLiteral("app=27<客戶基本資料維護>"));
    form->show();
    form->fireFormTimer();
    testsupport::DialogScript script;
    form->newButton->click();
    form->CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->setAsString(QStringLiteral("N001"));
    const QString refusal = QStringLiteral("資料編輯中, 請先儲存或還原..!");
    script.expectMessage(refusal).expectMessage(refusal);
    form->searchText->setText(QStringLiteral("大同"));
    ui::Key enter{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
    ui::guarded([&] { form->searchTextKeyDown(enter); });
    ui::guarded([&] { form->sortListClick(0); });
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(form->CDS_DataMaster->state(), data::DataSetState::Insert);
    EXPECT_EQ(form->CDS_DataMaster->fieldByName(QStringLiteral("CORP_ID"))->asString(), "N001");
    form->cancelQuietly();
}

} // namespace
