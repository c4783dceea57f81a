/*
 * Wraps a long recalculation in a window with a product list, buttons for one or all products, a
 * stop button and a progress bar. The work itself is a function given to the constructor: a
 * product number limits it to that product, an empty one means all, and its progress callback
 * returns false to ask for a stop. One derived window recounts quantities; the other recalculates
 * costs and shows the selected product's ledger beside the list. The list's scroll handler keeps
 * Ed_Prodid on the selected row, and the single run takes its product from there.
 */
#include "stock/FrmStockRun.h"

#include "core/CaptionParams.h"
#include "core/Globals.h"
#include "core/ListColumns.h"
#include "core/MorvaneDataMod.h"
#include "core/Rights.h"
#include "core/StoredRefresh.h"
#include "core/document/QuantityRecount.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/FormRegistry.h"
#include "platform/widgets/DataGrid.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

TFormStockRun::TFormStockRun(QWidget* owner, const QString& title, Run run) : ui::Form(owner), m_run(std::move(run))
{
    setCaption(title);
    auto* provider = new data::Provider(&core::MorvaneDataMod->connection, this);
    CDS_DataProd = new data::ClientDataSet(this);
    CDS_DataProd->setObjectName(QStringLiteral("CDS_DataProd"));
    CDS_DataProd->setProvider(provider);
    CDS_DataProd->setCommandText(QStringLiteral("SELECT PROD_ID, PROD_NAME FROM PRODUCT ORDER BY PROD_ID"));
    // The handler uses Ed_Prodid, which is created further down. That works because the data set
    // is not opened before onShow.
    CDS_DataProd->afterScroll = [this](data::ClientDataSet& set) {
        Ed_Prodid->setText(set.isEmpty() ? QString() : set.fieldByName(QStringLiteral("PROD_ID"))->asString());
    };
    // This is a copy, so a later change to afterScroll does not reach afterOpen; TFormAvgReset
    // assigns both again for that reason.
    CDS_DataProd->afterOpen = CDS_DataProd->afterScroll;
    productsSource = new data::DataSource(this);
    productsSource->setDataSet(CDS_DataProd);

    auto* layout = new QVBoxLayout(this);
    GridsLayout = new QHBoxLayout;
    layout->addLayout(GridsLayout, 1);
    productsGrid = new widgets::DataGrid(this);
    productsGrid->setObjectName(QStringLiteral("DBGrid1"));
    productsGrid->setDataSource(productsSource);
    productsGrid->setColumns({{QStringLiteral("PROD_ID"), QStringLiteral("商品編號"), 140},
                              {QStringLiteral("PROD_NAME"), QStringLiteral("商品名稱"), 320}});
    GridsLayout->addWidget(productsGrid, 1);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("商品編號"), this));
    Ed_Prodid = new QLineEdit(this);
    Ed_Prodid->setObjectName(QStringLiteral("Ed_Prodid"));
    Ed_Prodid->setReadOnly(true);
    bar->addWidget(Ed_Prodid);
    auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    resetOneButton = button("SpeedButton1", QStringLiteral("單筆重置"));
    resetAllButton = button("SpeedButton2", QStringLiteral("全部重置"));
    SBtnStop = button("SBtnStop", QStringLiteral("停止"));
    SBtnStop->setEnabled(false);
    closeButton = button("SpeedButton3", QStringLiteral("離開"));
    layout->addLayout(bar);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    layout->addWidget(progressBar);

    connect(resetOneButton, &QToolButton::clicked, this, ui::guard([this] { resetOne(); }));
    connect(resetAllButton, &QToolButton::clicked, this, ui::guard([this] { resetAll(); }));
    // The click merely sets a flag. The run sees it at its next progress report, so it ends there
    // and not at the moment of the click.
    connect(SBtnStop, &QToolButton::clicked, this, [this] { m_stop = true; });
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
}

db::Connection& TFormStockRun::connection() const
{
    return core::MorvaneDataMod->connection;
}

bool editAllowed(const ui::Form& form)
{
    // The item name is the caption's app part up to the first "<"; a name without that sign is
    // taken whole. Changing a window's title therefore changes the right that is looked up.
    const QString item = core::parseCaption(form.caption()).app.section(QLatin1Char('<'), 0, 0);
    // Both conditions must hold: the window belongs to the item, judged by its object name, and
    // the user's group has the edit right on it. The warning is shown here, so callers just
    // return.
    if (core::windowOpensItem(core::MorvaneDataMod->connection, form.objectName(), item) &&
        core::MorvaneDataMod->GetOrgPowerState(core::sLoginOrg_id, item, QStringLiteral("S_EDIT")))
        return true;
    ui::showWarning(item + QStringLiteral("功能權限不足..!"));
    return false;
}

bool TFormStockRun::allowed()
{
    return editAllowed(*this);
}

void TFormStockRun::onShow()
{
    // The window may be shown more than once, but the list is opened, and an automatic run
    // started, on the first showing alone.
    if (m_shown)
        return;
    m_shown = true;
    const core::CaptionParams p = core::parseCaption(caption());
    // Action 5 in the caption asks for a run on the one product named there, after which the
    // window closes itself. Other actions open the full list and wait for a button.
    if (p.actionNumber() != 5) {
        CDS_DataProd->open();
        return;
    }
    CDS_DataProd->setCommandText(QStringLiteral("SELECT PROD_ID, PROD_NAME FROM PRODUCT WHERE PROD_ID = :ID"));
    CDS_DataProd->setParam(QStringLiteral("ID"), p.sourceId);
    CDS_DataProd->open();
    // When the product is not found or the right is lacking, nothing runs and the window stays
    // open with the narrowed list.
    if (CDS_DataProd->recordCount() != 1 || !allowed())
        return;
    runFor(Ed_Prodid->text());
    ui::showInformation(QStringLiteral("資料重置完成..!"));
    // Set before close(), because TFormAvgReset::onClose reads it to skip its question.
    m_selfClose = true;
    close();
}

void TFormStockRun::runFor(const QString& prodId)
{
    // No progress callback is passed, so a single run neither moves the bar nor can be stopped.
    m_run(connection(), prodId, {});
}

void TFormStockRun::resetOne()
{
    // An empty number must not get through: the run would take it as all products. It is empty
    // when the list has no rows.
    if (Ed_Prodid->text().isEmpty() || !allowed())
        return;
    runFor(Ed_Prodid->text());
    ui::showInformation(QStringLiteral("資料重置完成..!"));
}

void TFormStockRun::resetAll()
{
    if (!allowed())
        return;
    // A run stopped earlier leaves the flag set, and the next one would end at its first report.
    m_stop = false;
    // The progress callback processes events, so clicks arrive while the run is going. With these
    // buttons disabled they cannot start a second run inside the first or close the window under
    // it.
    resetOneButton->setEnabled(false);
    resetAllButton->setEnabled(false);
    closeButton->setEnabled(false);
    SBtnStop->setEnabled(true);
    // The destructor puts the buttons back on every way out, including when the run throws.
    struct Restore {
        TFormStockRun* form;
        ~Restore()
        {
            for (QToolButton* b : {form->resetOneButton, form->resetAllButton, form->closeButton})
                b->setEnabled(true);
            form->SBtnStop->setEnabled(false);
        }
    } restore{this};
    // Between reports the window answers, so "停止" can end the run.
    int reported = 0;
    bool done = false;
    try {
        done = m_run(connection(), {}, [this, &reported](int count, int total) {
            reported = count;
            progressBar->setMaximum(total);
            progressBar->setValue(count);
            // This lets the bar repaint and the stop click arrive; m_stop is read after it, so a
            // click handled here counts at once.
            QCoreApplication::processEvents();
            return !m_stop;
        });
    } catch (...) {
        // A run that commits as it goes keeps what it reported done: the message says so.
        if (m_failedText.isEmpty() || reported == 0)
            throw;
        // The original message stays first and the form's text follows on a new line. If nothing
        // was reported yet, or the form has no such text, the exception passes on unchanged.
        throw platform::Error(ui::exceptionMessage(std::current_exception()) + QLatin1Char('\n') + m_failedText);
    }
    // A list that is already open is left alone, which keeps the selected row.
    core::refreshStored([this] {
        if (!CDS_DataProd->active())
            CDS_DataProd->open();
    });
    ui::showInformation(done ? QStringLiteral("資料重置完成..!") : m_stoppedText);
}

TFormQtyReset::TFormQtyReset(QWidget* owner)
    : TFormStockRun(owner, QStringLiteral("商品數量重置"), &document::recountQuantities)
{
    // The rights check in editAllowed looks this name up, so it is more than a label.
    setObjectName(QStringLiteral("FormQtyReset"));
    m_failedText = QStringLiteral("已完成的商品保留新的數值, 其餘未重置..!");
    // A small window of its own, not a child of the main window's work area.
    setKind(ui::FormKind::TopLevel);
    setPosition(ui::FormPosition::MainFormCenter);
}

TFormAvgReset::TFormAvgReset(QWidget* owner)
    : TFormStockRun(owner, QStringLiteral("商品成本重置"),
                    [this](db::Connection& c, const QString& prodId, const document::RunProgress& progress) {
                        // The ledger is read after the recalculation, so it shows the new figures.
                        // On a full run prodId is empty and the selected product's ledger is shown
                        // instead.
                        const bool done = document::recalculateCosts(c, prodId, progress);
                        // A full run leaves the list where it was; the grid shows what was written.
                        core::refreshStored([&] { showLedger(prodId.isEmpty() ? Ed_Prodid->text() : prodId); });
                        return done;
                    })
{
    setObjectName(QStringLiteral("FormAvgReset"));
    // The whole run is one transaction: a stop rolls all of it back.
    m_stoppedText = QStringLiteral("已停止, 成本資料未變更..!");
    setPosition(ui::FormPosition::Maximized);
    CDS_DataChg = new data::ClientDataSet(this);
    CDS_DataChg->setObjectName(QStringLiteral("CDS_DataChg"));
    CDS_DataChg->setProvider(CDS_DataProd->provider());
    CDS_DataChg->setCommandText(QStringLiteral(
        "SELECT FLAG, BILL_DATE, BEFORE_QTY, BEFORE_AMT, BEFORE_COST, IN_QTY, IN_AMT, IN_COST, OUT_QTY, OUT_AMT, "
        "OUT_COST, CHG_QTY, END_QTY, END_AMT, END_COST FROM PROD_CHGDATA WHERE PROD_ID = :PROD_ID "
        "ORDER BY BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME"));
    auto* source = new data::DataSource(this);
    source->setDataSet(CDS_DataChg);
    ledgerGrid = new widgets::DataGrid(this);
    ledgerGrid->setObjectName(QStringLiteral("DBGrid2"));
    ledgerGrid->setDataSource(source);
    std::vector<widgets::GridColumn> columns;
    const std::pair<const char*, const char*> shown[] = {
        {"FLAG", "單別"},           {"BILL_DATE", "單據日期"},   {"BEFORE_QTY", "期初數量"},
        {"BEFORE_AMT", "期初金額"}, {"BEFORE_COST", "期初成本"}, {"IN_QTY", "入庫數量"},
        {"IN_AMT", "入庫金額"},     {"IN_COST", "入庫成本"},     {"OUT_QTY", "出庫數量"},
        {"OUT_AMT", "出庫金額"},    {"OUT_COST", "出庫成本"},    {"CHG_QTY", "調整數量"},
        {"END_QTY", "期末數量"},    {"END_AMT", "期末金額"},     {"END_COST", "期末成本"}};
    // The titles are not Latin-1 text, so they need fromUtf8; the field names are plain ASCII.
    for (const auto& [field, title] : shown)
        columns.push_back(widgets::GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 80).asReadOnly());
    ledgerGrid->setColumns(std::move(columns));
    GridsLayout->addWidget(ledgerGrid, 2);
    // The base handler is kept and called first: it puts the new product number into Ed_Prodid,
    // which the ledger call then reads.
    const auto listScroll = CDS_DataProd->afterScroll;
    CDS_DataProd->afterScroll = [this, listScroll](data::ClientDataSet& set) {
        listScroll(set);
        ui::guarded([this] { showLedger(Ed_Prodid->text()); });
    };
    // The base constructor copied the old handler here. Without this line the ledger would not be
    // loaded by the opening of the list.
    CDS_DataProd->afterOpen = CDS_DataProd->afterScroll;
}

void TFormAvgReset::showLedger(const QString& prodId)
{
    // The data set is closed and opened again so that the query runs with the new product number.
    CDS_DataChg->close();
    CDS_DataChg->setParam(QStringLiteral("PROD_ID"), prodId);
    CDS_DataChg->open();
    // The running costs, and the amounts that are a quantity times one of them; a clerk without the
    // cost right still runs the recalculation and reads its quantities.
    core::maskCosts(*CDS_DataChg, {QStringLiteral("BEFORE_AMT"), QStringLiteral("BEFORE_COST"),
                                   QStringLiteral("IN_AMT"), QStringLiteral("IN_COST"), QStringLiteral("OUT_AMT"),
                                   QStringLiteral("OUT_COST"), QStringLiteral("END_AMT"), QStringLiteral("END_COST")});
}

void TFormAvgReset::onClose(ui::CloseAction& action)
{
    // The question appears only when the user closes the window, with No as the preset answer;
    // anything but a yes keeps it open.
    if (!m_selfClose && !ui::confirm(QStringLiteral("確定關閉") + windowTitle() + QStringLiteral("?"), ui::No))
        action = ui::CloseAction::None;
}

TALLYVO_REGISTER_FORM(TFormQtyReset);
TALLYVO_REGISTER_FORM(TFormAvgReset);

} // namespace stock
