/*
 * Fills and costs the two line sets of an assembly work order: the products made and the
 * components they consume. Entered box counts and quantities pass through field-change handlers
 * into line amounts, and the before-post hooks convert them to single units in QTY. The explosion
 * reads QTY of the produced lines to rebuild the consumed lines, while the import adds produced
 * lines from a source document. Stamping then copies the header keys to both sets and spreads the
 * consumed cost over the produced lines, so it depends on QTY being set by then.
 */
#include "stock/FrmAsmWork.h"

#include "core/Rounding.h"
#include "core/document/WorkOrder.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/MasterDetail.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"

#include <QGridLayout>
#include <QToolButton>

namespace stock {

namespace {

using data::ClientDataSet;
using widgets::GridColumn;

// Source documents whose lines an order may take over: the tables of the source kinds only.
const char* const kSourceStems[] = {"CUSTORDER", "CUSTQUOTE", "CUSTSALE", "CUSTLEND"};

// A table name cannot be a bound parameter, so a name read from BILL_FLAGITEM goes into SQL text
// only when it equals a stem plus the suffix: "CUSTSALE" with "_DETAIL" admits "CUSTSALE_DETAIL".
// The comparison is case-sensitive, hence the upper-casing in importSourceLines.
bool knownSourceTable(const QString& table, const char* suffix)
{
    for (const char* stem : kSourceStems)
        if (table == QLatin1String(stem) + QLatin1String(suffix))
            return true;
    return false;
}

} // namespace

TFormAsmWork::TFormAsmWork(QWidget* owner) : document::TFormWorkOrder(owner, document::asmWorkKind(), false)
{
    setObjectName(QStringLiteral("FormAsmWork"));
    explodeRequirementsButton = new QToolButton(this);
    explodeRequirementsButton->setObjectName(QStringLiteral("SpeedButton3"));
    explodeRequirementsButton->setText(QStringLiteral("需求展開"));
    importSourceLinesButton = new QToolButton(this);
    importSourceLinesButton->setObjectName(QStringLiteral("SpeedButton6"));
    importSourceLinesButton->setText(QStringLiteral("資料匯入"));
    HeaderLayout->addWidget(importSourceLinesButton, 1, 4);
    HeaderLayout->addWidget(explodeRequirementsButton, 1, 5, Qt::AlignLeft);
    connect(explodeRequirementsButton, &QToolButton::clicked, this, ui::guard([this] { explodeRequirements(); }));
    connect(importSourceLinesButton, &QToolButton::clicked, this, ui::guard([this] { importSourceLines(); }));

    // The first list describes the produced lines, the second the consumed ones. Editable columns
    // are the inputs of the change handlers and before-post hooks; the read-only ones are filled
    // by code.
    setGridColumns({GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120).withButton(),
                    GridColumn(QStringLiteral("V_NAME"), QStringLiteral("品名"), 180).asReadOnly(),
                    GridColumn(QStringLiteral("BOX_QTY"), QStringLiteral("箱數"), 55),
                    GridColumn(QStringLiteral("BOX_PACKQTY"), QStringLiteral("每箱數量"), 65),
                    GridColumn(QStringLiteral("V_QTY"), QStringLiteral("數量"), 60),
                    GridColumn(QStringLiteral("V_UNIT"), QStringLiteral("單位"), 45).asReadOnly(),
                    GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉"), 55),
                    GridColumn(QStringLiteral("STD_COST"), QStringLiteral("標準成本"), 75).asReadOnly(),
                    GridColumn(QStringLiteral("T_STD_AMT"), QStringLiteral("標準成本小計"), 100).asReadOnly(),
                    GridColumn(QStringLiteral("CACU_COST"), QStringLiteral("成本小計"), 80).asReadOnly(),
                    GridColumn(QStringLiteral("U_COST"), QStringLiteral("單位成本"), 75).asReadOnly(),
                    GridColumn(QStringLiteral("PH_NO"), QStringLiteral("批號"), 150)},
                   {GridColumn(QStringLiteral("RECID"), QStringLiteral("序"), 32).asReadOnly(),
                    GridColumn(QStringLiteral("TEMPPRODID"), QStringLiteral("品號條碼"), 120).withButton(),
                    GridColumn(QStringLiteral("V_NAME"), QStringLiteral("品名"), 180).asReadOnly(),
                    GridColumn(QStringLiteral("V_QTY"), QStringLiteral("單位用量"), 65).asReadOnly(),
                    GridColumn(QStringLiteral("DIV_C"), QStringLiteral("生產比"), 55).asReadOnly(),
                    GridColumn(QStringLiteral("NEED_QTY"), QStringLiteral("需求數量"), 70).asReadOnly(),
                    GridColumn(QStringLiteral("RU_QTY"), QStringLiteral("實際耗用"), 70),
                    GridColumn(QStringLiteral("V_UNIT"), QStringLiteral("單位"), 45).asReadOnly(),
                    GridColumn(QStringLiteral("STOCK_ID"), QStringLiteral("分倉"), 55),
                    GridColumn(QStringLiteral("COST"), QStringLiteral("單位成本"), 75),
                    GridColumn(QStringLiteral("COST_AMT"), QStringLiteral("成本小計"), 80).asReadOnly(),
                    GridColumn(QStringLiteral("MAIN_PROD"), QStringLiteral("成品編號"), 100).asReadOnly(),
                    GridColumn(QStringLiteral("MITEM"), QStringLiteral("半成品"), 40).asHidden(),
                    GridColumn(QStringLiteral("PH_NO"), QStringLiteral("批號"), 120)});
}

void TFormAsmWork::linesOpened(ClientDataSet& lines, bool produced)
{
    // Consumed lines need no handlers here: consumedBeforePost works out their quantity and
    // amount.
    if (!produced)
        return;
    // 3 boxes of 12 give V_QTY 36, and a null content counts as 1. A product of zero leaves V_QTY
    // alone, so clearing the boxes does not wipe out a quantity entered directly.
    lines.fieldByName(QStringLiteral("BOX_QTY"))->onChange = [this](data::Field&) {
        const double perBox = P("BOX_PACKQTY")->isNull() ? 1 : P("BOX_PACKQTY")->asFloat();
        const double boxes = P("BOX_QTY")->asFloat();
        if (perBox * boxes != 0)
            P("V_QTY")->setAsFloat(boxes * perBox);
    };
    // V_QTY 5 at STD_COST 20 gives T_STD_AMT 100; the average amount follows the same way.
    lines.fieldByName(QStringLiteral("V_QTY"))->onChange = [this](data::Field&) {
        P("T_STD_AMT")->setAsFloat(P("V_QTY")->asFloat() * P("STD_COST")->asFloat());
        P("T_AVG_AMT")->setAsFloat(P("V_QTY")->asFloat() * P("AVG_COST")->asFloat());
    };
}

void TFormAsmWork::producedFilled(const core::LineProduct& product)
{
    // The base class goes first, so the one box of one piece set below is what the line starts
    // with.
    document::TFormWorkOrder::producedFilled(product);
    P("BOX_QTY")->setAsFloat(1);
    P("BOX_PACKQTY")->setAsFloat(1);
}

void TFormAsmWork::producedBeforePost()
{
    if (P("STOCK_ID")->asString().trimmed().isEmpty())
        refuse(QStringLiteral("分倉代號不可白..!"));
    if (P("V_QTY")->asFloat() == 0)
        refuse(QStringLiteral("數量不可為零..!"));
    // QTY counts single units: V_QTY 3 with PACK_QTY 12 becomes 36, and a null PACK_QTY counts as
    // 1. The explosion and the cost spread read QTY, not V_QTY.
    P("QTY")->setAsFloat(P("V_QTY")->asFloat() * (P("PACK_QTY")->isNull() ? 1 : P("PACK_QTY")->asFloat()));
}

void TFormAsmWork::consumedBeforePost()
{
    // Used quantities are entered in the line's unit; stock and ledger move single units.
    C("QTY")->setAsFloat(C("RU_QTY")->asFloat() * (C("PACK_QTY")->isNull() ? 1 : C("PACK_QTY")->asFloat()));
    // COST is per single unit, so QTY must be set before this line: RU_QTY 2 with PACK_QTY 10
    // gives QTY 20, and at COST 1.5 the amount is 30.
    C("COST_AMT")->setAsFloat(C("COST")->asFloat() * C("QTY")->asFloat());
    C("BILL_DATE")->setValue(M("BILL_DATE")->value());
}

void TFormAsmWork::explodeRequirements()
{
    CDS_DataSubBeforeChange();
    // A line still being edited has to be settled before the rows are read, because its QTY is
    // worked out in producedBeforePost.
    producedLines->checkBrowseMode();
    QList<document::ProducedQty> produced;
    data::forEachRow(*producedLines, [&] { produced.append({P("PROD_ID")->asString(), P("QTY")->asFloat()}); });
    const document::Explosion explosion = document::explodeBom(connection(), produced);
    // A bill that cannot be used changes nothing: the lines entered by hand stay.
    if (!explosion.refusal.isEmpty())
        refuse(explosion.refusal);

    explodeRequirementsButton->setEnabled(false);
    // The destructor restores the button and the quiet flag on every way out, exceptions included.
    // The flag is held by reference, so it can be raised after this object exists and is still
    // cleared.
    struct Enable {
        QToolButton* button;
        bool& quiet;
        ~Enable()
        {
            button->setEnabled(true);
            quiet = false;
        }
    } enable{explodeRequirementsButton, m_quietCodes};
    // The old components go only now, after the explosion has succeeded; the new list replaces
    // them and is not merged with them.
    consumedLines->checkBrowseMode();
    while (!consumedLines->isEmpty())
        consumedLines->deleteRecord();
    // A component missing from the products still takes its place in the order under its code.
    m_quietCodes = true;
    // The code is set first and the quantities after it. The used quantity starts equal to the
    // need and stays editable. consumedBeforePost derives QTY from RU_QTY, so a need of 6 with a
    // null PACK_QTY ends as QTY 6, whatever deQty was.
    for (const document::ComponentNeed& n : explosion.needs) {
        consumedLines->append();
        C("TEMPPRODID")->setAsString(n.prodId);
        if (C("PROD_ID")->asString().isEmpty())
            C("PROD_ID")->setAsString(n.prodId);
        C("QTY")->setAsFloat(n.deQty);
        C("V_QTY")->setAsFloat(n.deQty);
        C("DIV_C")->setAsFloat(n.divC);
        C("NEED_QTY")->setAsFloat(n.needQty);
        C("RU_QTY")->setAsFloat(n.needQty);
        C("MAIN_PROD")->setAsString(n.mainProd);
        C("MITEM")->setAsString(n.ownBom ? QStringLiteral("Y") : QStringLiteral("N"));
        consumedLines->post();
    }
}

void TFormAsmWork::importSourceLines()
{
    // Lines are taken over only while the header is a new record; on an existing order the button
    // does nothing.
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    db::Query flag(connection(),
                   QStringLiteral("SELECT MAINTABLE, DETAILTABLE FROM BILL_FLAGITEM WHERE FLAG = ? AND MAINFLAG = ?"));
    // The source kind in the header, together with this form's main flag, selects the pair of
    // tables to read. An unknown kind ends the import without a message.
    flag.bind(0, M("SOURCE_TYPE")->asString().trimmed());
    flag.bind(1, sMainFlag);
    flag.open();
    if (!flag.next())
        return;
    const QString masterTable = flag.asString(0).trimmed().toUpper();
    const QString detailTable = flag.asString(1).trimmed().toUpper();
    flag.close();
    if (!knownSourceTable(masterTable, "_MASTER") || !knownSourceTable(detailTable, "_DETAIL"))
        return;
    const QString number = M("SOURCE_ID")->asString().trimmed();
    // The note is replaced only when the source is a CUSTORDER document that exists under this
    // number; other kinds leave it as it is.
    if (masterTable == QLatin1String("CUSTORDER_MASTER") &&
        connection()
            .scalar(QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE MASTERBILLID = ?").arg(masterTable), {number})
            .isValid())
        M("NOTE")->setAsString(QStringLiteral("訂單:") + number + QStringLiteral("匯入"));
    db::Query lines(
        connection(),
        QStringLiteral("SELECT TEMPPRODID, V_QTY FROM %1 WHERE MASTERBILLID = ? ORDER BY KEYINTIME").arg(detailTable));
    lines.bind(0, number);
    lines.open();
    // The source is read to its end and closed before the first append, so no query stays open
    // while the lines are built.
    QList<std::pair<QString, double>> source;
    while (lines.next())
        source.append({lines.asString(0).trimmed(), lines.asFloat(1, 0)});
    lines.close();
    // The check also sees lines added by this loop: source lines A 5 and A 3 give one line of A
    // with quantity 5.
    for (const auto& [code, qty] : source) {
        // A code already among the produced lines is skipped, not added up.
        if (producedLines->locate(QStringLiteral("TEMPPRODID"), code))
            continue;
        producedLines->append();
        // The code comes before the quantity because the V_QTY handler multiplies by the line's
        // STD_COST and AVG_COST, which belong to the product.
        P("TEMPPRODID")->setAsString(code);
        P("V_QTY")->setAsFloat(qty);
        producedLines->post();
    }
}

void TFormAsmWork::stampLines()
{
    const QString number = M("MASTERBILLID")->asString();
    editEachRow(*producedLines, [&] {
        for (const char* name : {"MASTERBILLID", "FLAG", "FLAG_ID", "BILL_DATE"})
            P(name)->setValue(M(name)->value());
        // The batch number joins product and order: product P100 on order 0001 gets "P100-0001".
        P("PH_NO")->setAsString(P("PROD_ID")->asString() + QLatin1Char('-') + number);
    });
    QList<document::ConsumedCost> consumed;
    editEachRow(*consumedLines, [&] {
        for (const char* name : {"MASTERBILLID", "BILL_DATE", "FLAG", "FLAG_ID"})
            C(name)->setValue(M(name)->value());
    });
    data::forEachRow(*consumedLines, [&] {
        consumed.append({C("QTY")->asFloat(), C("STD_COST")->asFloat(), C("COST")->asFloat()});
    });
    // The consumed lines are reduced to two totals, one at standard cost and one at the cost used.
    // Both go to the header and are the amounts spread over the products below.
    const document::SourceCost source = document::sourceCost(consumed);
    M("T_STD_COST")->setAsFloat(source.standard);
    M("T_NEAR_COST")->setAsFloat(source.used);

    QList<document::ProducedCost> produced;
    data::forEachRow(*producedLines, [&] { produced.append({P("QTY")->asFloat(), P("STD_COST")->asFloat()}); });
    document::spreadAssemblyCost(produced, source);
    // Results return to the rows by position, so this pass must visit the produced lines in the
    // same order as the pass that filled the list.
    int i = 0;
    editEachRow(*producedLines, [&] {
        const document::ProducedCost& p = produced[i++];
        P("T_STD_AMT")->setAsFloat(p.tStdAmt);
        P("STD_COST")->setAsFloat(p.stdCost);
        P("CACU_COST")->setAsFloat(p.cacuCost);
        P("U_COST")->setAsFloat(p.uCost);
    });
}

TALLYVO_REGISTER_FORM(TFormAsmWork);

} // namespace stock
