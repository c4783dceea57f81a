/*
 * Turns products taken apart into lines of parts and spreads their cost over those parts. In ratio
 * mode, entering a consumed product appends its parts; typing its quantity then sets the parts'
 * quantities from the bill of materials, and in bill mode that same step also creates the lines.
 * The before-post steps turn typed quantities into single units and work out the cost amounts that
 * stampLines later sums, so stampLines relies on posted lines. The chosen parts source is read
 * afresh at each step, and MAIN_PROD ties a produced line to its consumed product.
 */
#include "stock/FrmOpenWork.h"

#include "core/Rounding.h"
#include "core/document/WorkOrder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QCheckBox>
#include <QGridLayout>

namespace stock {

namespace {

using data::ClientDataSet;
using widgets::GridColumn;

/// Single units per typed unit of a line: 1 for a product code, and when empty or 0.
double packRate(const data::Field* packQty)
{
    // As a factor, an empty or zero pack would wipe out the quantity. With PACK_QTY 0, 3 typed
    // units stay 3; with PACK_QTY 12 they become 36.
    return packQty->isNull() || packQty->asFloat() == 0 ? 1 : packQty->asFloat();
}

} // namespace

TFormOpenWork::TFormOpenWork(QWidget* owner) : document::TFormWorkOrder(owner, document::openWorkKind(), true)
{
    setObjectName(QStringLiteral("FormOpenWork"));
    partsSourceGroup = new widgets::DBRadioGroup(QStringLiteral("產出資料從"), this);
    partsSourceGroup->setObjectName(QStringLiteral("RadioGroup1"));
    partsSourceGroup->setItems({QStringLiteral("比例設定"), QStringLiteral("產品組合")});
    partsSourceGroup->setColumns(2);
    partsSourceGroup->setItemIndex(0);
    HeaderLayout->addWidget(partsSourceGroup, 0, 6, 2, 1);
    partsOnlyCheck = new QCheckBox(QStringLiteral("強制比對"), TabSheetUi);
    partsOnlyCheck->setObjectName(QStringLiteral("CheckBox2"));
    partsOnlyCheck->setChecked(true);
    static_cast<QGridLayout*>(TabSheetUi->layout())->addWidget(partsOnlyCheck, 0, 2);

    setGridColumns({GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120),
                    GridColumn(QStringLiteral("V_NAME"), QStringLiteral("品名"), 180).asReadOnly(),
                    GridColumn(QStringLiteral("V_QTY"), QStringLiteral("數量"), 60),
                    GridColumn(QStringLiteral("V_UNIT"), QStringLiteral("單位"), 45).asReadOnly(),
                    GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉"), 55),
                    GridColumn(QStringLiteral("PR_VALUE"), QStringLiteral("分裝比率"), 65).asReadOnly(),
                    GridColumn(QStringLiteral("STD_COST"), QStringLiteral("標準成本"), 75).asReadOnly(),
                    GridColumn(QStringLiteral("CACU_COST"), QStringLiteral("成本小計"), 80).asReadOnly(),
                    GridColumn(QStringLiteral("U_COST"), QStringLiteral("單位成本"), 75).asReadOnly()},
                   {GridColumn(QStringLiteral("RECID"), QStringLiteral("序"), 32).asReadOnly(),
                    GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120).withButton(),
                    GridColumn(QStringLiteral("V_NAME"), QStringLiteral("品名"), 180).asReadOnly(),
                    GridColumn(QStringLiteral("V_QTY"), QStringLiteral("單位用量"), 65),
                    GridColumn(QStringLiteral("V_UNIT"), QStringLiteral("單位"), 45).asReadOnly(),
                    GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉"), 55),
                    GridColumn(QStringLiteral("PR_VALUE"), QStringLiteral("分裝比率"), 65).asReadOnly(),
                    GridColumn(QStringLiteral("COST"), QStringLiteral("單位成本"), 75).asReadOnly(),
                    GridColumn(QStringLiteral("COST_AMT"), QStringLiteral("成本小計"), 80).asReadOnly()});
}

bool TFormOpenWork::ratioMode() const
{
    // Every index but 1 counts as split ratios, so a group with no choice made falls back to them.
    return partsSourceGroup->itemIndex() != 1;
}

bool TFormOpenWork::isPart(const QString& prodId)
{
    // One row naming the product as a part is enough; which product it is a part of is not asked
    // here.
    return connection()
        .scalar(ratioMode() ? QStringLiteral("SELECT FIRST 1 1 FROM PROD_WORK WHERE DE_PROD_ID = ?")
                            : QStringLiteral("SELECT FIRST 1 1 FROM PROD_BOM WHERE DE_PROD_ID = ?"),
                {prodId})
        .isValid();
}

void TFormOpenWork::producedNewRecord()
{
    document::TFormWorkOrder::producedNewRecord();
    // The parts go into the store the product is taken from.
    P("STOCK_ID")->setValue(consumedLines->isEmpty() ? QVariant() : C("STOCK_ID")->value());
}

void TFormOpenWork::consumedNewRecord()
{
    document::TFormWorkOrder::consumedNewRecord();
    C("DIV_C")->setAsFloat(1);
}

void TFormOpenWork::linesOpened(ClientDataSet& lines, bool produced)
{
    // Only consumed lines drive the parts, so a produced line gets no quantity hook here.
    if (produced)
        return;
    // This hook links a consumed quantity to its parts: each change works their quantities out
    // again. enterKitLine depends on it too when it sets V_QTY from code.
    lines.fieldByName(QStringLiteral("V_QTY"))->onChange = [this](data::Field&) {
        C("NEED_QTY")->setAsFloat(core::RoundNum(C("V_QTY")->asFloat(), 3));
        C("RU_QTY")->setAsFloat(core::RoundNum(C("V_QTY")->asFloat(), 3));
        partsFromBom();
    };
}

void TFormOpenWork::producedFilled(const core::LineProduct& product)
{
    document::TFormWorkOrder::producedFilled(product);
    const QString prodId = product.text(QStringLiteral("PROD_ID"));
    if (isPart(prodId))
        return;
    refuse(ratioMode() ? QStringLiteral("產出品非拆解加工品項..!")
                       : prodId + QStringLiteral("產出品非組合加工品項..! not in PROD_BOM"));
}

void TFormOpenWork::consumedFilled(const core::LineProduct& product)
{
    document::TFormWorkOrder::consumedFilled(product);
    // With the bill of materials no parts are made at this point; they follow from the V_QTY
    // change, through partsFromBom.
    if (!ratioMode())
        return;
    // The join drops ratio rows whose part has no PRODUCT record. If none is left, the product is
    // refused just like one that has no ratios at all.
    db::Query parts(connection(),
                    QStringLiteral("SELECT W.DE_PROD_ID, W.PR_VALUE FROM PROD_WORK W INNER JOIN PRODUCT "
                                   "P ON P.PROD_ID = W.DE_PROD_ID WHERE W.PROD_ID = ? ORDER BY W.SER_NO"));
    parts.bind(0, product.text(QStringLiteral("PROD_ID")));
    parts.open();
    QList<std::pair<QString, double>> rows;
    while (parts.next())
        rows.append({parts.asString(0).trimmed(), parts.asFloat(1, 0)});
    parts.close();
    if (rows.isEmpty())
        refuse(QStringLiteral("非拆解加工品項..!"));
    // The lines start without a quantity from here; partsFromBom fills it in once the consumed
    // quantity changes.
    for (const auto& [part, ratio] : rows) {
        producedLines->append();
        P("TEMPPRODID")->setAsString(part);
        // Together with TEMPPRODID this is the key partsFromBom searches by. Without it the line
        // would not be found, and in ratio mode its quantity would be passed over.
        P("MAIN_PROD")->setAsString(product.text(QStringLiteral("PROD_ID")));
        P("PR_VALUE")->setAsFloat(ratio);
        producedLines->post();
    }
}

void TFormOpenWork::partsFromBom()
{
    const QString kit = C("PROD_ID")->asString();
    // A quantity can change before a product code is entered, and then there is no bill to look
    // up.
    if (kit.isEmpty())
        return;
    db::Query bill(connection(), QStringLiteral("SELECT B.DE_PROD_ID, B.DE_QTY FROM PROD_BOM B INNER JOIN PRODUCT P "
                                                "ON P.PROD_ID = B.DE_PROD_ID WHERE B.PROD_ID = ?"));
    bill.bind(0, kit);
    bill.open();
    QList<std::pair<QString, double>> rows;
    while (bill.next())
        rows.append({bill.asString(0).trimmed(), bill.asFloat(1, 0)});
    bill.close();
    // A bill counts parts per single unit; a line entered by pack barcode takes apart whole packs.
    const double qty = C("V_QTY")->asFloat() * packRate(C("PACK_QTY"));
    for (const auto& [part, deQty] : rows) {
        // Each part line belongs to the product it came from, so two products sharing a part keep
        // their own quantities of it.
        if (producedLines->locate(QStringLiteral("TEMPPRODID;MAIN_PROD"), QVariantList{part, kit}))
            producedLines->edit();
        else if (ratioMode())
            // The split ratios name the parts; a bill row only sets the quantity of one of them.
            continue;
        else {
            producedLines->append();
            P("TEMPPRODID")->setAsString(part);
            P("MAIN_PROD")->setAsString(kit);
        }
        // The quantity is set, not added to, so typing again replaces the earlier figure: 2 packs
        // of 12 with a DE_QTY of 3 give 72, and changing the line to 1 pack gives 36.
        P("V_QTY")->setAsFloat(qty * deQty);
        producedLines->post();
    }
}

void TFormOpenWork::producedBeforePost()
{
    if (P("STOCK_ID")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("分倉代號不可白..!"));
    // An empty pack may stay empty, since packRate reads it as 1. A zero is overwritten so that
    // the stored pack agrees with the QTY computed from it.
    if (!P("PACK_QTY")->isNull() && P("PACK_QTY")->asFloat() == 0)
        P("PACK_QTY")->setAsFloat(1);
    P("QTY")->setAsFloat(core::RoundNum(P("V_QTY")->asFloat() * packRate(P("PACK_QTY")), 3));
    // The check in producedFilled used the table chosen when the code was entered. This one uses
    // the table chosen now, so a line entered before the source was switched can still be refused.
    if (partsOnlyCheck->isChecked() && !isPart(P("PROD_ID")->asString()))
        refuse(QStringLiteral("非拆解加工子項商品..!"));
}

void TFormOpenWork::consumedBeforePost()
{
    // QTY has to come before COST_AMT, which multiplies by it. 2 packs of 12 at a COST of 5 give
    // QTY 24 and COST_AMT 120.
    C("QTY")->setAsFloat(core::RoundNum(C("V_QTY")->asFloat() * packRate(C("PACK_QTY")), 3));
    C("COST_AMT")->setAsFloat(C("COST")->asFloat() * C("QTY")->asFloat());
    C("BILL_DATE")->setValue(M("BILL_DATE")->value());
    if (C("STOCK_ID")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("分倉代號不可白..!"));
}

void TFormOpenWork::stampLines()
{
    // Both sets take these four fields from the header again, so a line posted under an earlier
    // bill date ends up with the current one.
    for (ClientDataSet* lines : {producedLines, consumedLines})
        editEachRow(*lines, [&] {
            for (const char* name : {"MASTERBILLID", "FLAG", "FLAG_ID", "BILL_DATE"})
                lines->fieldByName(QLatin1String(name))->setValue(M(name)->value());
        });
    document::SourceWeight source;
    QStringList kits;
    // The totals over all consumed lines must be complete before any cost is spread. A line with
    // PR_VALUE 10 and QTY 24 adds 240 to the weight.
    data::forEachRow(*consumedLines, [&] {
        source.cost += C("COST_AMT")->asFloat();
        // Weighed in single units, as the parts' quantities are.
        source.weight += C("PR_VALUE")->asFloat() * C("QTY")->asFloat();
        kits.append(C("PROD_ID")->asString());
    });
    QList<document::PartCost> parts;
    // One entry is appended for each produced row, even one without quantity, because the
    // write-back further down pairs entries with rows by position.
    data::forEachRow(*producedLines, [&] {
        document::PartCost p;
        p.qty = P("QTY")->asFloat();
        p.stdCost = P("STD_COST")->asFloat();
        if (ratioMode()) {
            // The part's ratio within the product taken apart, else within any product, else 1.
            QVariant ratio;
            // The search follows the order of the consumed lines and stops at the first product
            // that has a row for this part.
            for (const QString& kit : kits) {
                ratio = connection().scalar(
                    QStringLiteral("SELECT FIRST 1 PR_VALUE FROM PROD_WORK WHERE PROD_ID = ? AND DE_PROD_ID = ?"),
                    {kit, P("PROD_ID")->asString()});
                if (ratio.isValid())
                    break;
            }
            if (!ratio.isValid())
                ratio =
                    connection().scalar(QStringLiteral("SELECT FIRST 1 PR_VALUE FROM PROD_WORK WHERE DE_PROD_ID = ?"),
                                        {P("PROD_ID")->asString()});
            // Both a missing row and a NULL ratio become 1, while a stored 0 stays 0.
            p.ratio = ratio.isNull() ? 1 : ratio.toDouble();
        }
        parts.append(p);
    });
    if (ratioMode())
        document::spreadByRatio(parts, source);
    else
        document::spreadByStandard(parts, source.cost);
    int i = 0;
    // This pass must meet the rows in the same order as the one that filled the list. The index
    // moves on before the early return, so a skipped row does not shift the costs of those after
    // it.
    editEachRow(*producedLines, [&] {
        const document::PartCost& p = parts[i++];
        if (ratioMode()) {
            P("PR_VALUE")->setAsFloat(p.ratio);
            // This leaves the current row only: its ratio is stored, but its cost fields stay as
            // they were. With the bill of materials the costs are written whatever the quantity.
            if (p.qty <= 0)
                return;
        }
        P("CACU_COST")->setAsFloat(p.cacuCost);
        P("U_COST")->setAsFloat(p.uCost);
    });
}

void TFormOpenWork::enterKitLine(const document::KitLine& line)
{
    // The source has to be switched first, because consumedFilled reads it while the code is being
    // entered and would otherwise append parts from the split ratios.
    partsSourceGroup->setItemIndex(1);
    enterConsumed(line.prodId);
    // Setting the quantity fires the change hook, which brings the parts to the kit's quantity.
    C("V_QTY")->setAsFloat(line.qty);
    // The kit and its parts stay in the store the document put the kit in; the parts were made
    // when the code was entered, in the default store.
    const QString store = line.stockId.trimmed();
    if (!store.isEmpty()) {
        C("STOCK_ID")->setAsString(store);
        editEachRow(*producedLines, [&] { P("STOCK_ID")->setAsString(store); });
    }
    // Posted last, so that consumedBeforePost checks the final store and computes QTY and COST_AMT
    // from the final quantity.
    consumedLines->post();
}

TALLYVO_REGISTER_FORM(TFormOpenWork);

} // namespace stock
