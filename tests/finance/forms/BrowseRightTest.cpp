// Every finance form opened from its menu row by a clerk whose role may not browse its item lists
// none of the stored rows, and the same form lists them once the role may.
#include "finance/forms/FinanceForms.h"

namespace {

using financetest::FinanceForms;

class BrowseRight : public FinanceForms {};

// Each case makes sure its table holds a row, then opens the form twice, first with S_BROWSE 0 and
// then with 1, and compares the record counts of the head data set: none, then more than none.
TEST_F(BrowseRight, AFinanceFormListsNoStoredRowWithoutTheBrowseRight)
{
    struct Case {
        int item;
        const char* table;
        const char* row; ///< inserted when the table holds nothing yet
    };
    const Case cases[] = {
        {51, "BANK_ITEM", "(BANK_ID, BANK_NAME) VALUES ('BR1', '甲銀行')"},
        {52, "BANK_ACCOUNT", "(ACNT_ID, ACNT_NAME) VALUES ('BR1', '活存')"},
        {53, "BANK_IO", "(MASTERBILLID) VALUES ('BR-IO')"},
        {54, "BANK_CASH", "(MASTERBILLID) VALUES ('BR-CASH')"},
        {55, "BANK_TRAN", "(MASTERBILLID) VALUES ('BR-TRAN')"},
        {56, "CHK_PAY", "(CHK_ID, AMT, CURR_AMT, CHK_TYPE, AGREE_YN) VALUES ('BR-P', 100, 100, '0', 'N')"},
        {57, "CHK_RCV", "(CHK_ID, AMT, CURR_AMT, CHK_TYPE, AGREE_YN) VALUES ('BR-R', 100, 100, '0', 'N')"},
        {58, "CHK_RCVBK", "(CHK_ID, CHK_TYPE) VALUES ('BR-R', '0')"}, // the cheque of item 57 returned
        {59, "CHKRDIS_MASTER", "(MASTERBILLID) VALUES ('BR-D')"},
        {60, "ACCOUNTS", "(ACCOUNT_ID, ACCOUNT_NAME) VALUES ('9999', '雜項')"},
        {61, "ACCOUNT_CLASS", "(CLASS_ID, CLASS_NAME) VALUES ('9', '雜項')"},
        {62, "ACCOUNT_REMARK", "(REMARK, ORDSEQ) VALUES ('雜項', 1)"},
        {63, "PLUS_ITEM", "(PLUS_ITEMID, PLUS_ITEMNAME) VALUES ('BR1', '運費')"},
        {64, "PAY_MASTER", "(MASTERBILLID) VALUES ('BR-PAY')"},
        {65, "REC_MASTER", "(MASTERBILLID) VALUES ('BR-REC')"},
        {66, "ACCOUNTVOUCHER_MASTER", "(MASTERBILLID) VALUES ('BR-V')"},
        {67, "CHKRAGT_MASTER", "(MASTERBILLID) VALUES ('BR-G')"},
        {68, "CHKRCHG_MASTER", "(MASTERBILLID) VALUES ('BR-H')"},
        {69, "CHKPCSH_MASTER", "(MASTERBILLID) VALUES ('BR-J')"},
        {70, "CHKRCSH_MASTER", "(MASTERBILLID) VALUES ('BR-L')"},
        {144, "INVOICE_MASTER", "(MASTERBILLID) VALUES ('BR-AG')"},
        {145, "OUTVOICE_MASTER", "(MASTERBILLID) VALUES ('BR-BG')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString table = QString::fromLatin1(c.table);
        // Rows already stored by others serve as well, so a row is added just for an empty table.
        // Without a stored row, the zero expected below would prove nothing.
        if (count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) == 0)
            session->exec(QStringLiteral("INSERT INTO %1 %2").arg(table, QString::fromUtf8(c.row)));
        // The refused pass comes first and the permitted one second, so the second shows that the
        // zero came from the right and not from an empty table. It also leaves the clerk with the
        // right to browse.
        for (const bool mayBrowse : {false, true}) {
            // The update below changes an ORG_POWER row but cannot create one, so the grant comes
            // first.
            session->grantAll(QStringLiteral("CLERK"), c.item);
            session->exec("UPDATE ORG_POWER SET S_BROWSE = ? WHERE ORG_ID = 'CLERK' AND ITEM_NO = ?",
                          {mayBrowse ? 1 : 0, c.item});
            testsupport::DialogScript quiet;
            // The right is written before the form opens, because the count is read straight after
            // opening.
            core::TFormDataClass& form = open(c.item);
            if (mayBrowse)
                EXPECT_GT(form.CDS_DataMaster->recordCount(), 0);
            else
                EXPECT_EQ(form.CDS_DataMaster->recordCount(), 0);
            // The form of this pass is dropped, so the next one is opened anew under the changed
            // right. The reference above must not be used after this.
            forms.clear();
        }
    }
}

} // namespace
