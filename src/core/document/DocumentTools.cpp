// The functions every document form offers around its header and lines: import from a source
// document, the document search, the handheld terminal and the label tool.
#include "core/FrmSearchData.h"
#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/document/DocumentForm.h"
#include "core/document/FormParts.h"
#include "core/document/ToolRows.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MasterDetail.h"
#include "platform/data/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/IniFile.h"
#include "platform/os/Process.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "platform/ui/Messages.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataGrid.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace document {

namespace {

// How long an outside tool runs before the clerk is asked whether to wait on.
constexpr int kToolWaitMs = 60000;

struct SourceTables {
    QString master;
    QString detail;
};

} // namespace

void TFormDocument::bindToolHandlers()
{
    importSourceButton =
        formparts::toolButton("SpeedButton6", QStringLiteral("資料匯入"), DBEditSourceId->parentWidget());
    if (auto* layout = qobject_cast<QHBoxLayout*>(DBEditSourceId->parentWidget()->layout()))
        layout->addWidget(importSourceButton);
    sourceKindBox->setToolTip(QStringLiteral("來源單別"));
    // The list of source numbers follows the kind chosen.
    auto refill = ui::guard([this] {
        if (browsing())
            return;
        const QStringList numbers = SourceNumbers();
        const QSignalBlocker quiet(DBEditSourceId);
        const QString typed = DBEditSourceId->currentText();
        DBEditSourceId->clear();
        DBEditSourceId->addItems(numbers);
        DBEditSourceId->setEditText(typed);
    });
    connect(sourceKindBox, &widgets::LookupCombo::exited, this, refill);
    connect(sourceKindBox, &QComboBox::activated, this, refill);
    connect(importSourceButton, &QToolButton::clicked, this, ui::guard([this] { importSourceDocument(); }));
    connect(SBtnPDT, &QToolButton::clicked, this, ui::guard([this] { SBtnPDTClick(); }));
    connect(SBtnExport, &QToolButton::clicked, this, ui::guard([this] { SBtnExportClick(); }));
    connect(SBtnBarcode, &QToolButton::clicked, this, ui::guard([this] { SBtnBarcodeClick(); }));
    // A kind without add/deduct rows shows no add/deduct total.
    if (auto* plus = PanelTotals->findChild<QWidget*>(QStringLiteral("DBEditPlus")))
        plus->parentWidget()->setVisible(m_kind.hasPlusRows);
    SBtnPDT->setVisible(m_kind.handheldClass >= 0);
    SBtnExport->setVisible(m_kind.spreadsheetImport);
    SBtnCopy->setVisible(m_kind.copies);
    SBtnBarcode->setVisible(m_kind.labelMode >= 0);
    buildLineTools();
}

void TFormDocument::buildLineTools()
{
    static_cast<QGridLayout*>(TabSheetUi->layout())->addWidget(buildLineLayoutTools(TabSheetUi), 0, 3, 3, 1);

    // A double click on the party or project box searches its whole list.
    const bool supplier = m_kind.party == PartySide::Supplier;
    connect(partyBox, &widgets::LookupCombo::dblClicked, this, ui::guard([this, supplier] {
                if (!core::MorvaneDataMod)
                    return;
                searchInto(m_kind.partyIdColumn(),
                           supplier ? *core::MorvaneDataMod->CDS_Supp : *core::MorvaneDataMod->CDS_Cust,
                           supplier ? QStringLiteral("SUPPLIER") : QStringLiteral("CUSTOMER"),
                           QStringLiteral("CORP_ID"));
            }));
    DBEditProject->setToolTip(QStringLiteral("雙擊滑鼠進階查詢"));
    connect(DBEditProject, &widgets::DBEdit::dblClicked, this, ui::guard([this] {
                // The projects of the document's party.
                if (!m_projects)
                    m_projects = formparts::pickList(
                        this, connection(),
                        QStringLiteral("SELECT * FROM PROJ_ITEM WHERE CUST_CORP_ID = :C ORDER BY PROJ_ID"),
                        QStringLiteral("PROJ_ID=專案代號;PROJ_NAME=專案名稱;REMARK=備註;CUST_CORP_ID=客戶代號;"
                                       "INI_DATE=起始日期;END_DATE=結束日期;PROJ_AMT=預估金額;CHG_DATETIME=") +
                            ui::text::changedAt + ";CHG_USER=" + ui::text::changedBy +
                            ";CHG_HOST=" + ui::text::changedFrom + ";CR_DATETIME=" + ui::text::createdAt +
                            ";CR_USER=" + ui::text::createdBy + ";CR_HOST=" + ui::text::createdFrom);
                m_projects->close();
                const QString party = m_kind.partyIdColumn();
                m_projects->setParam(QStringLiteral("C"),
                                     party.isEmpty() ? QString() : CDS_DataMaster->fieldByName(party)->asString());
                searchInto(QStringLiteral("PROJ_ID"), *m_projects, QStringLiteral("PROJ_ITEM"),
                           QStringLiteral("PROJ_ID"));
            }));
    DBEditBillDate->parentWidget()->layout()->addWidget(
        dateButton("SpeedButton5", QStringLiteral("BILL_DATE"), DBEditBillDate->parentWidget()));
}

void TFormDocument::searchInto(const QString& field, data::ClientDataSet& list, const QString& table,
                               const QString& key)
{
    if (browsing())
        return;
    if (!list.active())
        list.open();
    const QString picked = pickOne(list, table, {key}, key, false);
    if (!picked.isEmpty())
        CDS_DataMaster->fieldByName(field)->setAsString(picked);
}

// --- source documents ---------------------------------------------------------------------------

namespace {

/// The tables of a source kind this form may import from; empty when the kind is not offered or
/// its tables are not document tables of the schema.
SourceTables sourceTables(db::Connection& c, const QString& mainFlag, const QString& kind)
{
    db::Query q(c, QStringLiteral("SELECT MAINTABLE, DETAILTABLE FROM BILL_FLAGITEM WHERE FLAG = ? AND MAINFLAG = ?"));
    q.bind(0, kind);
    q.bind(1, mainFlag);
    q.open();
    if (!q.next())
        return {};
    SourceTables t{q.asString(0).trimmed().toUpper(), q.asString(1).trimmed().toUpper()};
    if (!knownDocumentTable(t.master))
        t.master.clear();
    if (!knownDocumentTable(t.detail))
        t.detail.clear();
    return t;
}

bool hasColumn(db::Connection& c, const QString& table, const QString& column)
{
    return c
        .scalar(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND "
                               "RDB$FIELD_NAME = ?"),
                {table, column})
        .isValid();
}

} // namespace

QStringList TFormDocument::SourceNumbers()
{
    const QString kind = M("SOURCE_TYPE")->asString().trimmed();
    if (kind.isEmpty())
        return {};
    const SourceTables t = sourceTables(connection(), sMainFlag, kind);
    if (t.master.isEmpty())
        return {};
    // Documents of the same party are offered; a kind without a party is offered the documents of
    // the store its goods leave from.
    const QString partyColumn = m_kind.partyIdColumn();
    const QString ownColumn = partyColumn.isEmpty() ? m_kind.storeColumns.value(0) : partyColumn;
    const QString sourceColumn = partyColumn.isEmpty() ? QStringLiteral("STOCK_ID") : partyColumn;
    const QString party = M(ownColumn.toLatin1().constData())->asString();
    const bool byParty = !party.trimmed().isEmpty() && hasColumn(connection(), t.master, sourceColumn);
    // NOT EXISTS: one document of this kind with a null source number must not hide every number.
    QString sql = QStringLiteral("SELECT FIRST 500 A.MASTERBILLID FROM %1 A WHERE NOT EXISTS (SELECT 1 FROM %2 S "
                                 "WHERE S.SOURCE_TYPE = ? AND S.SOURCE_ID = A.MASTERBILLID)")
                      .arg(t.master, m_kind.masterTable());
    QVariantList values{kind};
    if (byParty) {
        sql += QStringLiteral(" AND A.%1 = ?").arg(sourceColumn);
        values << party;
    }
    sql += QStringLiteral(" ORDER BY A.MASTERBILLID DESC");
    db::Query q(connection(), sql);
    for (int i = 0; i < values.size(); ++i)
        q.bind(i, values.at(i));
    q.open();
    QStringList numbers;
    while (q.next())
        numbers << q.asString(0);
    return numbers;
}

void TFormDocument::importSourceHeader(const QString& master, const QString& number)
{
    const QString partyColumn = m_kind.partyIdColumn();
    if (master.isEmpty() || partyColumn.isEmpty() || !hasColumn(connection(), master, partyColumn))
        return;
    const bool project = m_kind.importsProject && hasColumn(connection(), master, QStringLiteral("PROJ_ID"));
    db::Query q(connection(),
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE MASTERBILLID = ?")
                    .arg(partyColumn, project ? QStringLiteral("PROJ_ID") : QStringLiteral("''"), master));
    q.bind(0, number);
    q.open();
    if (!q.next())
        refuse(QStringLiteral("來源單號[") + number + QStringLiteral("]不存在..!"));
    const QString party = q.asString(0);
    const QString projectId = q.asString(1);
    q.close();
    if (party != M(partyColumn.toLatin1().constData())->asString())
        M(partyColumn.toLatin1().constData())->setAsString(party);
    if (project && projectId != M("PROJ_ID")->asString())
        M("PROJ_ID")->setAsString(projectId);
}

void TFormDocument::importSourceDocument()
{
    if (CDS_DataMaster->state() != data::DataSetState::Insert)
        return;
    const QString kind = M("SOURCE_TYPE")->asString().trimmed();
    const QString number = M("SOURCE_ID")->asString().trimmed();
    const SourceTables t = sourceTables(connection(), sMainFlag, kind);
    if (t.detail.isEmpty())
        return;
    // The lines come in even when the header cannot be taken (a supplier since removed, say), as
    // long as the document has a party of its own; the clerk has been told, and the import then
    // ends quietly.
    const bool headerTaken = ui::guarded([&] { importSourceHeader(t.master, number); });
    const QString partyColumn = m_kind.partyIdColumn();
    if (!partyColumn.isEmpty() && M(partyColumn.toLatin1().constData())->asString().trimmed().isEmpty())
        return;
    // An order brings its delivery address along.
    if (t.master == QLatin1String("CUSTORDER_MASTER") && masterField("FR_ADDRESS")) {
        db::Query address(
            connection(),
            QStringLiteral("SELECT FR_NAME, FR_ADDRESS, FR_PHONE FROM CUSTORDER_MASTER WHERE MASTERBILLID = ?"));
        address.bind(0, number);
        address.open();
        if (address.next()) {
            const QStringList values{address.asString(0), address.asString(1), address.asString(2)};
            address.close();
            M("FR_NAME")->setAsString(values.at(0));
            M("FR_ADDRESS")->setAsString(values.at(1));
            M("FR_PHONE")->setAsString(values.at(2));
        }
    }
    QStringList have;
    data::forEachRow(*CDS_DataSub, [&] { have << L("TEMPPRODID")->asString(); });
    // A source whose lines carry agreed prices keeps them on the sales side.
    const DocumentKind* source = kindByCode(kind);
    const bool prices = source && source->importKeepsPrices && m_kind.party == PartySide::Customer;
    // A repair's parts are bought at what the repair order costed them.
    const bool costs = !prices && m_kind.repairCostPrices && source == &repairKind();
    QString extra;
    if (prices)
        extra = QStringLiteral(", B_PRICE, U_DIS");
    else if (costs)
        extra = QStringLiteral(", STD_COST");
    db::Query q(connection(),
                QStringLiteral("SELECT TEMPPRODID, V_QTY%1 FROM %2 WHERE MASTERBILLID = ? ORDER BY KEYINTIME")
                    .arg(extra, t.detail));
    q.bind(0, number);
    q.open();
    struct Line {
        QString code;
        double qty;
        LineValues values;
    };
    std::vector<Line> lines;
    while (q.next()) {
        Line line{q.asString(0), q.asFloat(1, 0), {}};
        if (prices)
            line.values = {{QStringLiteral("B_PRICE"), q.asFloat(2, 0)}, {QStringLiteral("U_DIS"), q.asFloat(3, 100)}};
        else if (costs && q.asFloat(2, 0) != 0)
            line.values = {{QStringLiteral("B_PRICE"), q.asFloat(2, 0)}};
        lines.push_back(line);
    }
    q.close();
    for (const Line& line : lines) {
        // A code the document already has is not taken again; quantities are not added up.
        if (line.code.isEmpty() || have.contains(line.code))
            continue;
        have << line.code;
        // A line the entry refuses (a code that names no product now) ends the import there, after
        // its message; the lines taken before it stay.
        if (!takeLine(line.code, line.qty, line.values))
            throw platform::SilentAbort();
    }
    if (!headerTaken)
        throw platform::SilentAbort();
}

// --- history and delivery addresses ----------------------------------------------------------------

void TFormDocument::buildDeliveryPage(const DeliveryCaptions& captions)
{
    deliveryPage = documentPages->addPage(QStringLiteral("TabSheet6"), captions.page);
    auto* grid = new QGridLayout(deliveryPage);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);
    auto edit = [this](const char* name, const char* field, int width) {
        auto* e = new widgets::DBEdit(deliveryPage);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(masterSource);
        e->setDataField(QString::fromLatin1(field));
        e->setFixedWidth(width);
        return e;
    };
    grid->addWidget(formparts::label(captions.address, deliveryPage), 0, 0);
    grid->addWidget(edit("DBEditFrAddress", "FR_ADDRESS", 400), 0, 1, 1, 2);
    grid->addWidget(formparts::label(captions.name, deliveryPage), 1, 0);
    grid->addWidget(edit("DBEditFrName", "FR_NAME", 200), 1, 1);
    grid->addWidget(formparts::label(captions.phone, deliveryPage), 2, 0);
    grid->addWidget(edit("DBEditFrPhone", "FR_PHONE", 160), 2, 1);
    SBtnSaveFrei = formparts::toolButton("SBtnSaveFrei", QStringLiteral("存為常用資料"), deliveryPage);
    SBtnLoadFrei = formparts::toolButton("SBtnLoadFrei", QStringLiteral("取用常用資料"), deliveryPage);
    grid->addWidget(SBtnSaveFrei, 3, 1, Qt::AlignLeft);
    grid->addWidget(SBtnLoadFrei, 3, 2, Qt::AlignLeft);
    connect(SBtnSaveFrei, &QToolButton::clicked, this, ui::guard([this] { SBtnSaveFreiClick(); }));
    connect(SBtnLoadFrei, &QToolButton::clicked, this, ui::guard([this] { SBtnLoadFreiClick(); }));
}

void TFormDocument::SBtnSaveFreiClick()
{
    const QString customer = M("CUST_CORP_ID")->asString();
    const QString address = M("FR_ADDRESS")->asString();
    // A kept address belongs to a customer and is picked by its text.
    if (customer.trimmed().isEmpty())
        refuse(QStringLiteral("請先輸入客戶代號..!"));
    if (address.trimmed().isEmpty())
        refuse(QStringLiteral("請先輸入送貨地址..!"));
    if (!ui::confirm(QStringLiteral("確定該筆資料加入常用送貨資料.  Exit now?"), ui::No))
        return;
    db::Connection& c = connection();
    if (c.scalar(QStringLiteral("SELECT FIRST 1 1 FROM CUSTOMER_FREI WHERE CORP_ID = ? AND FR_ADDRESS = ?"),
                 {customer, address})
            .isValid())
        return;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    const QString host = core::MorvaneDataMod->LocalIP();
    c.exec(QStringLiteral("INSERT INTO CUSTOMER_FREI (CORP_ID,FR_FLAG,FR_NAME,FR_ADDRESS,FR_PHONE,CHG_DATETIME,"
                          "CHG_USER,CHG_HOST,CR_DATETIME,CR_USER,CR_HOST,WUID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
           {customer, M("FR_FLAG")->asString(), M("FR_NAME")->asString(), address, M("FR_PHONE")->asString(), now,
            core::sLoginUser_id, host, now, core::sLoginUser_id, host, core::MorvaneDataMod->wuid()});
}

void TFormDocument::SBtnLoadFreiClick()
{
    if (browsing())
        return;
    data::ClientDataSet* list = core::MorvaneDataMod->CDS_CustFrei;
    list->close();
    list->clearParams();
    list->setCommandText(QStringLiteral("select * from CUSTOMER_FREI WHERE CORP_ID = :CORP_ID"));
    list->setParam(QStringLiteral("CORP_ID"), M("CUST_CORP_ID")->asString());
    list->open();
    core::TFormSearchData* dialog = core::TFormSearchData::init(this);
    dialog->setConnection(&connection());
    if (!dialog->SHOW(core::SearchRequest::ofList(QStringLiteral("CUSTOMER_FREI"), *list, {QStringLiteral("CORP_ID")})))
        return;
    for (const char* name : {"FR_NAME", "FR_PHONE", "FR_ADDRESS"}) {
        const QVariant v = dialog->GetValue(QLatin1String(name));
        if (v.isValid())
            M(name)->setAsString(v.toString());
    }
}

// --- search --------------------------------------------------------------------------------------

void TFormDocument::SBtnSearchClick()
{
    core::TFormDataClass::SBtnSearchClick();
    // A search reloads the list; an edit in progress is given up only when the clerk agrees.
    if (CDS_DataMaster->isEditing())
        CDS_DataMaster->cancel();
    searchBrowseTable();
}

// --- handheld terminal and labels ----------------------------------------------------------------

void TFormDocument::SBtnPDTClick()
{
    if (m_kind.checksHandheld && !os::programExists(QStringLiteral("Brackwell")))
        refuse(QStringLiteral("手持裝置外掛檔未安裝.!"));
    if (browsing())
        throw platform::SilentAbort();
    const QString file = os::programPath(QStringLiteral("temppdt.dat"));
    QFile::remove(file);
    if (os::windowExists(QStringLiteral("TFormBrackwell")))
        return;
    os::IniFile ini(os::programPath(QStringLiteral("Brackwell.ini")));
    ini.writeInt(QStringLiteral("PDTData"), QStringLiteral("MODE"), 0);
    ini.writeInt(QStringLiteral("PDTData"), QStringLiteral("CLASS"), m_kind.handheldClass);
    // The scans are read once the tool has ended; a clerk who stops waiting merges nothing.
    const os::WaitEnd end = os::startAndWait(QStringLiteral("Brackwell"), {}, kToolWaitMs, [] {
        return ui::confirm(QStringLiteral("手持裝置程式尚未結束，是否繼續等候?"), ui::Yes);
    });
    if (end == os::WaitEnd::NotStarted)
        ui::showError(QStringLiteral("Unable to run ") + os::programFile(QStringLiteral("Brackwell")));
    if (end == os::WaitEnd::Ended && QFile::exists(file))
        mergeToolFile(file);
}

void TFormDocument::SBtnExportClick()
{
    if (!os::programExists(QStringLiteral("Sheetwick")))
        refuse(QStringLiteral("Excel資料轉入外掛檔未安裝.!"));
    if (browsing())
        throw platform::SilentAbort();
    const QString file = os::programPath(QStringLiteral("temppdt.dat"));
    const QString marker = os::programPath(QStringLiteral("excelimportfinish.txt"));
    QFile::remove(file);
    QFile::remove(marker);
    // A tool already open is waited for as long as its window is there.
    std::function<bool()> running = [] { return os::windowExists(QStringLiteral("TFormSheetwick")); };
    if (!running()) {
        const std::optional<os::ProcessIdentity> tool = os::startTracked(QStringLiteral("Sheetwick"));
        if (!tool) {
            ui::showError(QStringLiteral("Unable to run ") + os::programFile(QStringLiteral("Sheetwick")));
            return;
        }
        running = [id = *tool] { return os::isRunning(id); };
    }
    // The sheet is complete once the tool leaves its end marker; a tool that ends without one
    // brings nothing, and neither does a clerk who stops waiting.
    const bool ended =
        os::waitUntil([&] { return QFile::exists(marker) || !running(); }, kToolWaitMs,
                      [] { return ui::confirm(QStringLiteral("Excel資料轉入程式尚未結束，是否繼續等候?"), ui::Yes); });
    if (ended && QFile::exists(marker) && QFile::exists(file))
        mergeToolFile(file);
}

void TFormDocument::mergeToolFile(const QString& file)
{
    // Far above any sheet or scan run, and small enough that a damaged or foreign file is refused
    // before it is read whole or turned into lines one by one.
    constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
    constexpr int kMaxRows = 10000;
    if (QFileInfo(file).size() > kMaxBytes)
        refuse(QStringLiteral("轉入檔 temppdt.dat 超過 32MB，無法轉入..!"));
    data::ClientDataSet packet;
    try {
        packet.loadFromFile(file, kMaxRows);
    } catch (const data::TooManyRows&) {
        refuse(QStringLiteral("轉入檔 temppdt.dat 超過 %1 筆，無法轉入..!").arg(kMaxRows));
    } catch (const std::exception&) {
        refuse(QStringLiteral("轉入檔 temppdt.dat 無法讀取..!"));
    }
    const ToolRows read = readToolRows(packet);
    for (const ToolRow& row : read.rows) {
        if (CDS_DataSub->locate(QStringLiteral("TEMPPRODID"), row.code)) {
            // The quantity is in the line's own unit; the line keeps its price.
            CDS_DataSub->edit();
            L("V_QTY")->setAsFloat(L("V_QTY")->asFloat() + row.qty);
            CDS_DataSub->post();
        } else {
            LineValues values;
            if (row.price)
                values.append({QStringLiteral("B_PRICE"), *row.price});
            takeLine(row.code, row.qty, values);
        }
    }
    if (!read.problems.isEmpty())
        ui::showWarning(QStringLiteral("下列資料未轉入:\n") + read.problems.join(QLatin1Char('\n')));
}

void TFormDocument::SBtnBarcodeClick()
{
    if (os::windowExists(QStringLiteral("TFormLabelmoor"))) {
        os::raiseWindow(QStringLiteral("TFormLabelmoor"));
        os::requestClose(QStringLiteral("TFormLabelmoor"));
        return;
    }
    os::startProgram(QStringLiteral("Labelmoor"), {QString::number(m_kind.labelMode), M("MASTERBILLID")->asString()});
}

// --- line order ----------------------------------------------------------------------------------

void TFormDocument::moveLine(int step)
{
    CDS_DataSubBeforeChange();
    if (CDS_DataSub->isEditing())
        CDS_DataSub->post();
    const int from = CDS_DataSub->recNo();
    const int to = from + step;
    if (CDS_DataSub->recordCount() < 2 || to < 1 || to > CDS_DataSub->recordCount())
        return;
    auto values = [this] {
        QList<QPair<data::Field*, QVariant>> row;
        for (data::Field* f : CDS_DataSub->fields())
            if (!f->isCalculated() && f->fieldName() != QLatin1String("KEYINTIME"))
                row.append({f, f->value()});
        return row;
    };
    auto write = [this](const QList<QPair<data::Field*, QVariant>>& row) {
        // The values are the line's own, already checked and priced: no field handler runs again.
        CDS_DataSub->edit();
        for (const auto& [field, value] : row) {
            const data::Field::Event validate = std::exchange(field->onValidate, nullptr);
            const data::Field::Event change = std::exchange(field->onChange, nullptr);
            field->setValue(value);
            field->onValidate = validate;
            field->onChange = change;
        }
        CDS_DataSub->post();
    };
    const auto moving = values();
    CDS_DataSub->setRecNo(to);
    const auto other = values();
    write(moving);
    CDS_DataSub->setRecNo(from);
    write(other);
    CDS_DataSub->setRecNo(to);
}

} // namespace document
