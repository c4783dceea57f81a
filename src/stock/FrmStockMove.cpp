/*
 * Takes a source and a target store for a transfer and keeps the two known and different.
 * Validators on the two master fields look up each store's name as its code is entered. The source
 * validator does not compare the stores, so the same-store rule is tested again before a line is
 * inserted and before the master is posted.
 */
#include "stock/FrmStockMove.h"

#include "core/document/FormParts.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"

#include "platform/widgets/DataGrid.h"
#include <QGridLayout>
#include <QLabel>

namespace stock {

using namespace document::formparts;

TFormStockMove::TFormStockMove(QWidget* owner) : document::TFormDocument(owner, document::transferKind())
{
    setObjectName(QStringLiteral("FormStockMove"));
    QWidget* header = HeaderLayout->parentWidget();
    fromStoreBox = lookupCombo(header, "wwDBLookupCombo3Src", "SRC_STOCK_ID", CDS_StockItem, "STOCK_ID", "STOCK_NAME");
    toStoreBox = lookupCombo(header, "wwDBLookupCombo5", "TAR_STOCK_ID", CDS_StockItem, "STOCK_ID", "STOCK_NAME");
    auto* srcName = new widgets::DBEdit(header);
    srcName->setObjectName(QStringLiteral("DBEditSrcStockName"));
    auto* tarName = new widgets::DBEdit(header);
    tarName->setObjectName(QStringLiteral("DBEditTarStockName"));
    // The store validators write these name fields, so the boxes just display them and take no
    // focus.
    for (auto [box, field] : {std::pair{srcName, "SRC_STOCK_NAME"}, std::pair{tarName, "TAR_STOCK_NAME"}}) {
        box->setDataSource(masterSource);
        box->setDataField(QString::fromLatin1(field));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(100);
    }
    // Read once before anything is added, so that all four cells land in the same new row.
    const int r = HeaderLayout->rowCount();
    HeaderLayout->addWidget(label(QStringLiteral("撥出倉號"), header), r, 0);
    HeaderLayout->addWidget(row(header, {fromStoreBox, srcName}), r, 1);
    HeaderLayout->addWidget(label(QStringLiteral("撥入倉號"), header), r, 2);
    HeaderLayout->addWidget(row(header, {toStoreBox, tarName}), r, 3);
    setTabOrder(DBEditBillDate, fromStoreBox);
    setTabOrder(fromStoreBox, toStoreBox);
    setTabOrder(toStoreBox, linesGrid);
}

QList<QWidget*> TFormStockMove::headerEnterOrder()
{
    // A line needs both stores: Enter takes them between the date and the lines.
    QList<QWidget*> order = TFormDocument::headerEnterOrder();
    // Taking both boxes out first keeps either from being visited twice if the base order already
    // holds it.
    order.removeAll(fromStoreBox);
    order.removeAll(toStoreBox);
    // Inserting in reverse at place 1 gives the right order: date, rest becomes date, target, rest
    // and then date, source, target, rest.
    order.insert(1, toStoreBox);
    order.insert(1, fromStoreBox);
    return order;
}

void TFormStockMove::CDS_DataMasterAfterOpen()
{
    document::TFormDocument::CDS_DataMasterAfterOpen();
    // Assigned after the base step, so these handlers are the ones in force on the two fields.
    M("SRC_STOCK_ID")->onValidate = [this](data::Field& f) { SourceStoreValidate(f); };
    M("TAR_STOCK_ID")->onValidate = [this](data::Field& f) { TargetStoreValidate(f); };
}

QString TFormStockMove::storeName(const QString& code, const QString& refusal)
{
    db::Query q(connection(), QStringLiteral("SELECT STOCK_NAME FROM STOCK_ITEM WHERE STOCK_ID = ?"));
    q.bind(0, code);
    q.open();
    // The return below needs a current row, so it relies on refuse not coming back.
    if (!q.next())
        refuse(refusal);
    return q.asString(0);
}

void TFormStockMove::SourceStoreValidate(data::Field& field)
{
    M("SRC_STOCK_NAME")->setAsString(storeName(field.asString(), QStringLiteral("撥出分倉代號錯誤..!")));
}

void TFormStockMove::TargetStoreValidate(data::Field& field)
{
    // Compared before the lookup, so a repeated store gets its own message. Changing the source to
    // match the target afterwards is caught at the next line insert or at the post.
    if (field.asString() == M("SRC_STOCK_ID")->asString())
        refuse(QStringLiteral("撥入與撥出倉不可相同..!"));
    M("TAR_STOCK_NAME")->setAsString(storeName(field.asString(), QStringLiteral("撥入分倉代號錯誤..!")));
}

// Two blank stores are equal as well, so a transfer with neither filled in is refused here.
void TFormStockMove::CDS_DataMasterBeforePost()
{
    // Checked before the base step numbers the transfer, so a refused one stays unnumbered.
    if (M("TAR_STOCK_ID")->asString() == M("SRC_STOCK_ID")->asString())
        refuse(QStringLiteral("撥入與撥出倉不可相同..!"));
    document::TFormDocument::CDS_DataMasterBeforePost();
}

void TFormStockMove::CDS_DataSubBeforeInsert()
{
    document::TFormDocument::CDS_DataSubBeforeInsert();
    const QString source = M("SRC_STOCK_ID")->asString().trimmed();
    const QString target = M("TAR_STOCK_ID")->asString().trimmed();
    // The user has already seen the warning when the exception ends the insert, hence the silent
    // kind.
    auto stop = [this](const QString& text, QWidget* focus) {
        ui::showWarning(text);
        focus->setFocus();
        throw platform::SilentAbort();
    };
    // Blanks are tested before equality; otherwise two blank stores would be reported as the same
    // store.
    if (source.isEmpty())
        stop(QStringLiteral("撥出倉代號不可空白..!"), fromStoreBox);
    if (target.isEmpty())
        stop(QStringLiteral("撥入倉代號不可空白..!"), toStoreBox);
    if (source == target)
        stop(QStringLiteral("撥出撥入倉代號不可相同..!"), toStoreBox);
}

TALLYVO_REGISTER_FORM(TFormStockMove);

} // namespace stock
