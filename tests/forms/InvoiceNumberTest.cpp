// The invoice number of each document kind that keeps one: the sale and the goods receipt take a
// uniform invoice number and tell a number another of their documents has; returns and allowances
// record credit notes and hand-written numbers as typed.
#include "core/FrmDataClass.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/RecordButtons.h"
#include "support/DialogScript.h"
#include "support/ProgramSession.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(InvoiceNumber, EachKindKeepsItsOwnRule)
{
    testsupport::ProgramSession session(QStringLiteral("invoicenumber"));
    struct Case {
        const char* className;
        const char* caption;
        const char* table;
        const char* duplicate; // the warning about another document with the number; null: none, nor any check
    };
    const Case cases[] = {
        {"TFormCustSale", "app=36<銷貨單據維護>", "CUSTSALE_MASTER", "發票號碼已輸入於銷貨單號X1"},
        {"TFormPurchase", "app=31<進貨單據維護>", "PURCHASE_MASTER", "發票號碼已輸入於進貨單號X1"},
        {"TFormCustSalebk", "app=37<銷退單據維護>", "CUSTSALEBK_MASTER", nullptr},
        {"TFormCustSaleDis", "app=42<銷貨折讓維護>", "CUSTSALEDIS_MASTER", nullptr},
        {"TFormPurchasebk", "app=33<進退單據維護>", "PURCHASEBK_MASTER", nullptr},
        {"TFormPurchasedis", "app=34<進貨折讓維護>", "PURCHASEDIS_MASTER", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const bool checked = c.duplicate != nullptr;
        session.exec(QStringLiteral("INSERT INTO %1 (MASTERBILLID, INVOICE_NUM) VALUES ('X1', 'AB12345678')")
                         .arg(QLatin1String(c.table)));
        testsupport::DialogScript script;
        std::unique_ptr<core::TFormDataClass> form(
            static_cast<core::TFormDataClass*>(ui::createFormByClassName(QString::fromLatin1(c.className))));
        ASSERT_NE(form, nullptr);
        form->setCaption(QString::fromUtf8(c.caption));
        form->show();
        form->fireFormTimer();
        form->newButton->click();
        data::Field* number = form->CDS_DataMaster->fieldByName(QStringLiteral("INVOICE_NUM"));

        // A credit note's number.
        if (checked)
            script.expectMessage(QStringLiteral("發票號碼格式異常"));
        ui::guarded([&] { number->setAsString(QStringLiteral("cn-0001")); });
        EXPECT_EQ(number->asString(), checked ? QString() : QStringLiteral("CN-0001"));

        // A number another document of the kind has: told where checked, kept in every kind.
        if (checked)
            script.expectMessage(QString::fromUtf8(c.duplicate));
        number->setAsString(QStringLiteral("AB12345678"));
        EXPECT_EQ(number->asString(), QStringLiteral("AB12345678"));
        EXPECT_EQ(script.pending(), 0);
    }
}

} // namespace
