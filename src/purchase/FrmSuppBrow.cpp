/*
 * Two registered forms, the borrowing and its return, share a protected constructor that hides
 * header cells and the invoice and account pages; the borrowing alone hides two further cells.
 */
#include "purchase/FrmSuppBrow.h"

#include "platform/ui/FormRegistry.h"
#include "platform/widgets/Controls.h"

#include <QGridLayout>

namespace purchase {

TFormSuppBrow::TFormSuppBrow(QWidget* owner) : TFormSuppBrow(owner, document::borrowKind())
{
    setObjectName(QStringLiteral("FormSuppBrow"));
    // The borrowing's accounting date simply follows its date.
    if (auto* layout = qobject_cast<QGridLayout*>(TabSheetDoc->layout()))
        for (int column : {0, 1})
            if (QLayoutItem* item = layout->itemAtPosition(2, column))
                item->widget()->hide();
}

TFormSuppBrow::TFormSuppBrow(QWidget* owner, const document::DocumentKind& kind) : document::TFormDocument(owner, kind)
{
    hideHeaderCells({{2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}});
    documentPages->setPageVisible(TabSheetInvoice, false);
    documentPages->setPageVisible(TabSheetAccount, false);
}

// Goes straight to the protected constructor, so the step that hides row 2 of the document page
// for a borrowing is skipped and the accounting date stays.
TFormSuppBrowbk::TFormSuppBrowbk(QWidget* owner) : TFormSuppBrow(owner, document::borrowReturnKind())
{
    setObjectName(QStringLiteral("FormSuppBrowbk"));
}

TALLYVO_REGISTER_FORM(TFormSuppBrow);
TALLYVO_REGISTER_FORM(TFormSuppBrowbk);

} // namespace purchase
