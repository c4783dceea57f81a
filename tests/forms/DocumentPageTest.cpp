// The page "單據資料" of the document forms: which of them keep the voucher number and the
// accounting date with its date button there, and the hint each gives the voucher number.
#include "platform/ui/Form.h"
#include "platform/ui/FormRegistry.h"
#include "support/ProgramSession.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(DocumentPage, VoucherNumberAndAccountingDateAreWhereTheFormKeepsThem)
{
    testsupport::ProgramSession session(QStringLiteral("documentpage"));
    const QString delivery = QStringLiteral("可輸入宅配單號或相關手開憑證");
    const QString shipment = QStringLiteral("可輸入廠商出貨單號或相關手開憑證");
    struct Case {
        const char* className;
        QString hint;
        bool voucher, accDate; // the voucher-number box; the accounting date with its picker
    };
    const Case cases[] = {
        {"TFormCustSale", {}, true, true},
        {"TFormCustSalebk", {}, true, true},
        {"TFormCustSaleDis", delivery, true, true},
        {"TFormCustLend", delivery, true, true},
        {"TFormCustLendbk", delivery, true, true},
        {"TFormPurchase", {}, true, true},
        {"TFormPurchasebk", {}, true, true},
        {"TFormPurchasedis", shipment, true, true},
        // The borrowing's accounting date simply follows its date; its return shows it.
        {"TFormSuppBrow", shipment, true, false},
        {"TFormSuppBrowbk", shipment, true, true},
        {"TFormCustOrder", {}, false, false},
        {"TFormCustQuote", {}, false, false},
        {"TFormPurchaseOrder", {}, false, false},
        {"TFormInQuiry", {}, false, false},
        {"TFormStockMove", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<ui::Form> form(ui::createFormByClassName(QString::fromLatin1(c.className)));
        ASSERT_NE(form, nullptr);
        const auto* voucher = form->findChild<QLineEdit*>(QStringLiteral("DBEditSecBillId"));
        ASSERT_NE(voucher, nullptr);
        EXPECT_EQ(voucher->toolTip(), c.hint);
        EXPECT_EQ(!voucher->isHidden(), c.voucher);
        // The date button shares the accounting date's cell, so the two are shown or hidden together.
        const auto* picker = form->findChild<QToolButton*>(QStringLiteral("SpeedButton12"));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->parentWidget(), form->findChild<QLineEdit*>(QStringLiteral("DBEditAccDate"))->parentWidget());
        EXPECT_EQ(!picker->parentWidget()->isHidden(), c.accDate);
    }
}

} // namespace
