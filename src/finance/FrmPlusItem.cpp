/*
 * Maintains the PLUS_ITEM code list. The base code-list form builds the page from a table
 * description, and the constructor adds the controls that need more than a text box: two fixed
 * choices and an account lookup with its name beside it. An account code is checked against
 * ACCOUNTS when it is entered, and the same check fills in the name. Before an item is deleted,
 * the payment and receipt rows are searched for it, and only an unused one goes on to the base
 * form's own deletion step.
 */
#include "core/codelists/CodeListForm.h"
#include "finance/FinanceParts.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include <QFormLayout>

namespace finance {

/// The add/deduct items that documents, payments and receipts carry in their add/deduct rows:
/// a sign, a rate in percent and the ledger account the vouchers book them on.
class TFormPlusItem : public core::TFormCodeList {
    Q_OBJECT
  public:
    // The base is constructed first, and the body relies on what it made: editPanel, masterSource,
    // DSP_Master and CDS_DataMaster. Sign, auto-show and account are left out of the edits list
    // because the body gives them their own controls.
    explicit TFormPlusItem(QWidget* owner = nullptr)
        : TFormCodeList(
              owner,
              {
                  .table = QStringLiteral("PLUS_ITEM"),
                  .columns = {{QStringLiteral("PLUS_ITEMID"), QStringLiteral("項目編號")},
                              {QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("項目名稱")},
                              {QStringLiteral("ACCOUNT_ID"), QStringLiteral("科目代號")},
                              {QStringLiteral("ACCOUNT_NAME"), QStringLiteral("科目名稱")},
                              {QStringLiteral("AUTO_SHOW"), QStringLiteral("自動帶出")},
                              {QStringLiteral("U_RATE"), QStringLiteral("比率%")},
                              {QStringLiteral("P_M"), QStringLiteral("加減項")},
                              {QStringLiteral("ITEM_REMARK"), QStringLiteral("備註")}},
                  .edits = {QStringLiteral("PLUS_ITEMID"), QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("U_RATE")},
                  .grid = {QStringLiteral("PLUS_ITEMID"), QStringLiteral("PLUS_ITEMNAME"), QStringLiteral("P_M"),
                           QStringLiteral("U_RATE"), QStringLiteral("ACCOUNT_ID"), QStringLiteral("ACCOUNT_NAME"),
                           QStringLiteral("AUTO_SHOW"), QStringLiteral("ITEM_REMARK"), QStringLiteral("CR_DATETIME"),
                           QStringLiteral("CR_USER"), QStringLiteral("CHG_DATETIME"), QStringLiteral("CHG_USER")},
              })
    {
        // Must come before the lookup below, which takes this list as its choices.
        CDS_Accounts = accountPickList(this, DSP_Master->connection());
        signBox = combo("DBComboBox1", "P_M", {QStringLiteral("+"), QStringLiteral("-")});
        signBox->setToolTip(QStringLiteral("加減項正負值定義一般為負值表示"));
        autoShowBox = combo("DBComboBox2", "AUTO_SHOW", {QStringLiteral("Y"), QStringLiteral("N")});
        accountBox = makeLookup(editPanel, "wwDBLookupCombo1", masterSource, "ACCOUNT_ID", CDS_Accounts, "ACCOUNT_ID",
                                accountColumns());
        auto* accountNameBox = new widgets::DBEdit(editPanel);
        accountNameBox->setObjectName(QStringLiteral("DBEdit6"));
        accountNameBox->setDataSource(masterSource);
        accountNameBox->setDataField(QStringLiteral("ACCOUNT_NAME"));
        // The name only follows the account code, so it can be neither typed into nor reached with
        // Tab.
        accountNameBox->setReadOnly(true);
        accountNameBox->setFocusPolicy(Qt::NoFocus);
        accountNameBox->setMinimumWidth(200);

        // Code, name, sign, auto-show, rate, account.
        auto* form = static_cast<QFormLayout*>(editPanel->layout());
        // Rows count from 0. Code and name stay at 0 and 1, the sign goes in at 2 and auto-show at
        // 3, which moves the rate from 2 to 4; the account is added last. Changing the edits list
        // above shifts these positions.
        form->insertRow(2, QStringLiteral("加減項"), signBox);
        form->insertRow(3, QStringLiteral("自動帶出"), autoShowBox);
        form->addRow(QStringLiteral("科目代號"), inRow(editPanel, {accountBox, accountNameBox}));

        CDS_DataMaster->onNewRecord = [this](data::ClientDataSet&) { CDS_DataMasterNewRecord(); };
    }

    // The two combo boxes are created with editPanel as their Qt parent, which deletes them; these
    // pointers only refer to them.
    widgets::DBComboBox* signBox;
    widgets::DBComboBox* autoShowBox;
    widgets::LookupCombo* accountBox;
    PickList CDS_Accounts;

    // The base handler runs first. The account check is attached at opening, when the field can be
    // looked up in the dataset.
    void CDS_DataMasterAfterOpen() override
    {
        TFormCodeList::CDS_DataMasterAfterOpen();
        CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_ID"))->onValidate = [this](data::Field& f) {
            CDS_DataMasterACCOUNT_IDValidate(f);
        };
    }

    // A new item starts as a deduction at rate 0. The "-" is also what the payment rows assume for
    // an item stored without a sign.
    void CDS_DataMasterNewRecord()
    {
        CDS_DataMaster->fieldByName(QStringLiteral("P_M"))->setAsString(QStringLiteral("-"));
        CDS_DataMaster->fieldByName(QStringLiteral("AUTO_SHOW"))->setAsString(QStringLiteral("N"));
        CDS_DataMaster->fieldByName(QStringLiteral("U_RATE"))->setAsFloat(0);
    }

    /// An empty account is accepted and keeps the name shown; an unknown one is refused.
    void CDS_DataMasterACCOUNT_IDValidate(data::Field& field)
    {
        const QString code = field.asString();
        if (code.isEmpty())
            return;
        db::Query q(*DSP_Master->connection(),
                    QStringLiteral("SELECT ACCOUNT_NAME FROM ACCOUNTS WHERE ACCOUNT_ID = ?"));
        q.bind(0, code);
        q.open();
        if (!q.next()) {
            // The user is told first and the focus goes back to the lookup; the exception then
            // stops the value from being accepted without showing anything more.
            ui::showWarning(QStringLiteral("科目代號錯誤..!"));
            accountBox->setFocus();
            throw platform::SilentAbort();
        }
        CDS_DataMaster->fieldByName(QStringLiteral("ACCOUNT_NAME"))->setAsString(q.asString(0));
    }

  protected:
    /// Payments and receipts keep the item in their rows; documents only copy its values.
    void deleteUnusedCode(const data::Field& code) override
    {
        db::Query q(
            *DSP_Master->connection(),
            QStringLiteral("SELECT '應付沖帳' AS FLAG, MASTERBILLID FROM PAY_PLUS WHERE PLUS_ITEMID = ? "
                           "UNION SELECT '應收沖帳' AS FLAG, MASTERBILLID FROM REC_PLUS WHERE PLUS_ITEMID = ?"));
        // Each half of the UNION has its own placeholder, so the same code is bound twice.
        q.bind(0, code.asString());
        q.bind(1, code.asString());
        q.open();
        // One row is enough to refuse the deletion. The warning ends with the FLAG text of that
        // row, which tells whether a payment or a receipt uses the item.
        if (q.next()) {
            ui::showWarning(QStringLiteral("該項目已使用於") + q.asString(0));
            throw platform::SilentAbort();
        }
        // Reached only when neither table holds the code, so the base form's step never runs for
        // an item still in use.
        TFormCodeList::deleteUnusedCode(code);
    }

  private:
    // Makes a drop-down bound to one field of the master record and limited to the given items, so
    // the sign and auto-show boxes offer just the values listed for them.
    widgets::DBComboBox* combo(const char* name, const char* field, const QStringList& items)
    {
        auto* c = new widgets::DBComboBox(editPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->setDataSource(masterSource);
        c->setDataField(QString::fromLatin1(field));
        c->addItems(items);
        c->setFixedList(true);
        c->setMaximumWidth(80);
        return c;
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// below, after the class.
TALLYVO_REGISTER_FORM(TFormPlusItem);

} // namespace finance

#include "FrmPlusItem.moc"
