#include "shell/LegacyImport.h"

#include "core/Globals.h"
#include "core/MorvaneDataMod.h"
#include "core/PasswordHash.h"
#include "core/ProductLine.h"
#include "core/document/DocumentForm.h"
#include "platform/Errors.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/text/LegacyBytes.h"
#include "platform/ui/FormRegistry.h"

#include <QComboBox>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>
#include <map>
#include <memory>

namespace shell {

namespace {

using Values = QList<std::pair<QString, QVariant>>;

const char* const kPartyKindsSql = "SELECT CT_KINDID,CT_KINDNAME FROM PCUSTKIND ORDER BY CT_KINDID";

/// Fixed-length legacy columns come padded with blanks; the padding is no part of the value.
QString chopped(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

/// A legacy value the document's field would cut could name another bill, party or product.
void setWhole(data::Field& field, const QString& text)
{
    if (field.size() > 0 && text.size() > field.size())
        throw platform::Error(platform::tooLongMessage(field.displayLabel(), field.size()));
    field.setAsString(text);
}

/// One legacy bill kind: which legacy bills, which document form, and how its lines read.
struct DocumentStep {
    LegacyStep step;
    const char* kindCode;
    const char* legacyKind;
    const char* formClass;
    const char* caption;
    bool sales; ///< quantity and total from the sales columns; a new bill without lines is dropped
    /// A bill whose save fails is left as it was and the run goes on; otherwise the failure ends it.
    bool passesFailedSaves = false;
};

const DocumentStep kDocumentSteps[] = {
    {LegacyStep::Purchases, "AC", "0", "TFormPurchase", "app=31<進貨單據維護>", false},
    {LegacyStep::PurchaseReturns, "AE", "1", "TFormPurchasebk", "app=33<進退單據維護>", false},
    {LegacyStep::Sales, "BC", "2", "TFormCustSale", "app=36<銷貨單據維護>", true, true},
    {LegacyStep::SalesReturns, "BD", "3", "TFormCustSalebk", "app=37<銷退單據維護>", true},
};

} // namespace

// --- the legacy source -------------------------------------------------------------------------------

void OdbcLegacySource::connect()
{
    m_connection.open(m_connectionString);
}

db::OdbcRows OdbcLegacySource::query(const QString& sql, const QVariantList& params)
{
    if (!m_connection.isOpen())
        connect();
    return m_connection.query(sql, params);
}

QStringList legacyStepCaptions()
{
    return {QStringLiteral("商品類別"), QStringLiteral("商品資料"), QStringLiteral("客戶類別"),
            QStringLiteral("客戶資料"), QStringLiteral("廠商類別"), QStringLiteral("廠商資料"),
            QStringLiteral("員工資料"), QStringLiteral("部門資料"), QStringLiteral("進貨單據"),
            QStringLiteral("進退單據"), QStringLiteral("銷貨單據"), QStringLiteral("銷退單據"),
            QStringLiteral("拆解設定")};
}

double legacyNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

QString legacyDate(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:[ T].*)?$"));
    QDate date;
    if (const auto m = pattern.match(t); m.hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (t.size() == 8)
        date = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : t;
}

// --- the run ------------------------------------------------------------------------------------------

LegacyImport::LegacyImport(LegacySource& source, db::Connection& connection, LegacyImportOptions options,
                           QWidget* formOwner)
    : m_source(source), m_connection(connection), m_options(std::move(options)), m_formOwner(formOwner),
      m_statements(std::make_unique<db::StatementCache>(connection))
{
}

LegacyImport::~LegacyImport() = default;

void LegacyImport::runStep(LegacyStep step)
{
    m_now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    m_imported = 0;
    try {
        if (const MasterStep* master = masterStep(step))
            importMasterData(*master);
        else if (step == LegacyStep::SplitSettings)
            importSplitSettings();
        else
            importDocuments(step);
    } catch (...) {
        // What was stored before the failure stays: the log says how much of the step that is.
        if (onNote)
            onNote(stoppedNote(step, m_imported));
        throw;
    }
}

QString LegacyImport::stoppedNote(LegacyStep step, int imported)
{
    return legacyStepCaptions().at(int(step)) + QStringLiteral("已轉入 %1 筆，其後未轉入").arg(imported);
}

db::OdbcRows LegacyImport::read(const QString& sql, const QVariantList& params)
{
    db::OdbcRows rows = m_source.query(sql, params);
    for (QVariantList& row : rows.rows)
        for (QVariant& v : row)
            if (!v.isNull())
                v = chopped(v.toString());
    if (onStepStart)
        onStepStart(rows.size());
    return rows;
}

bool LegacyImport::exists(const QString& table, const QString& keyColumn, const QString& key)
{
    // A legacy key longer than the column is no key of it: the insert then fails naming the row.
    const db::StatementCache::Use q =
        m_statements->use(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = CAST(? AS VARCHAR(255))").arg(table, keyColumn));
    q->bind(0, key);
    q->open();
    const bool found = q->next();
    q->close();
    return found;
}

const QSet<QString>& LegacyImport::columnsOf(const QString& table)
{
    auto it = m_columns.find(table);
    if (it != m_columns.end())
        return *it;
    // Once per table and run: asked per value, the catalogue made every inserted row cost a query per column.
    QSet<QString> columns;
    db::Query q(m_connection,
                QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"));
    q.bind(0, table.toUpper());
    q.open();
    while (q.next())
        columns.insert(q.asString(0));
    return *m_columns.insert(table, columns);
}

void LegacyImport::insert(const QString& table, const Values& values)
{
    const QSet<QString>& present = columnsOf(table);
    QStringList columns, markers;
    QVariantList params;
    for (const auto& [column, value] : values) {
        if (!present.contains(column.toUpper()))
            continue;
        columns << column;
        markers << QStringLiteral("?");
        params << value;
    }
    const db::StatementCache::Use q =
        m_statements->use(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QLatin1Char(',')), markers.join(',')));
    for (int i = 0; i < params.size(); ++i)
        q->bind(i, params[i]);
    q->exec();
}

Values LegacyImport::audit() const
{
    const QString user = core::sLoginUser_id.isEmpty() ? QStringLiteral("001") : core::sLoginUser_id;
    const QString host = core::TMorvaneDataMod::LocalIP();
    return {{QStringLiteral("CHG_DATETIME"), m_now},
            {QStringLiteral("CR_DATETIME"), m_now},
            {QStringLiteral("CHG_USER"), user},
            {QStringLiteral("CR_USER"), user},
            {QStringLiteral("CHG_HOST"), host},
            {QStringLiteral("CR_HOST"), host},
            {QStringLiteral("WUID"), core::TMorvaneDataMod::wuid()}};
}

// --- master data ----------------------------------------------------------------------------------------

/// One legacy row of a master-data step, its columns by name.
struct LegacyImport::LegacyRow {
    const db::OdbcRows& rows;
    int row;
    QString operator()(const char* column) const { return rows.text(row, QLatin1String(column)); }
};

/// The master-data steps: each legacy row whose key the table lacks gets its rows, the legacy row's
/// rows in one transaction; stored rows are never changed.
struct LegacyImport::MasterStep {
    LegacyStep step;
    const char* legacySql;
    const char* legacyKey;
    const char* table;
    const char* keyColumn;
    void (LegacyImport::*insertRows)(const QString& table, const QString& key, const LegacyRow& row);
};

const LegacyImport::MasterStep* LegacyImport::masterStep(LegacyStep step)
{
    static const MasterStep steps[] = {
        // The kinds become no code list: products keep the legacy kind code as their item code.
        {LegacyStep::ProductKinds, "SELECT SK_KINDID,SK_KINDNAME FROM SSTOCKKIND ORDER BY SK_KINDID", "SK_KINDID",
         nullptr, nullptr, nullptr},
        {LegacyStep::Products, "SELECT * FROM SSTOCK ORDER BY 1", "sk_no", "PRODUCT", "PROD_ID",
         &LegacyImport::insertProduct},
        {LegacyStep::CustomerClasses, kPartyKindsSql, "CT_KINDID", "CUST_CLASS", "CLASS_ID",
         &LegacyImport::insertClass},
        {LegacyStep::Customers, "SELECT * FROM PCUST where CT_CLASS <> 1 ORDER BY CT_NO", "CT_NO", "CUSTOMER",
         "CORP_ID", &LegacyImport::insertParty},
        {LegacyStep::SupplierClasses, kPartyKindsSql, "CT_KINDID", "SUPP_CLASS", "CLASS_ID",
         &LegacyImport::insertClass},
        {LegacyStep::Suppliers, "SELECT * FROM PCUST where CT_CLASS <> 0 ORDER BY CT_NO", "CT_NO", "SUPPLIER",
         "CORP_ID", &LegacyImport::insertParty},
        {LegacyStep::Employees, "SELECT * FROM pemploye ORDER BY em_userid", "em_userid", "EMPLOYEE", "EMPLOYEE_ID",
         &LegacyImport::insertEmployee},
        {LegacyStep::Departments, "SELECT * FROM pdept ORDER BY dp_no", "dp_no", "CORP_DEPART", "DEPART_ID",
         &LegacyImport::insertDepartment},
    };
    for (const MasterStep& s : steps)
        if (s.step == step)
            return &s;
    return nullptr;
}

void LegacyImport::importMasterData(const MasterStep& s)
{
    const db::OdbcRows rows = read(QLatin1String(s.legacySql));
    const QString table = QLatin1String(s.table);
    // Rows are committed in batches, each row behind a savepoint: a commit per row waits for the
    // disk every time, and a row that fails still leaves nothing of itself and all rows before it.
    constexpr int kRowsPerCommit = 500;
    std::unique_ptr<db::Transaction> batch;
    int pending = 0;
    const auto commitBatch = [&] {
        if (batch)
            batch->commit();
        batch.reset();
        m_imported += pending;
        pending = 0;
    };
    for (int r = 0; r < rows.size(); ++r) {
        if (onRow)
            onRow();
        if (!s.insertRows)
            continue;
        const LegacyRow row{rows, r};
        const QString key = row(s.legacyKey);
        if (!batch)
            batch = std::make_unique<db::Transaction>(m_connection);
        try {
            if (key.isEmpty() || exists(table, QLatin1String(s.keyColumn), key))
                continue;
            writeRow(s.step, key, [&] { (this->*s.insertRows)(table, key, row); });
        } catch (...) {
            // A row whose savepoint could not be rolled back may be in part: the batch goes with it.
            if (m_batchSpoiled)
                batch.reset();
            else
                commitBatch();
            throw;
        }
        if (++pending == kRowsPerCommit)
            commitBatch();
    }
    commitBatch();
}

void LegacyImport::writeRow(LegacyStep step, const QString& key, const std::function<void()>& inserts)
{
    const bool inBatch = m_connection.inTransaction();
    m_batchSpoiled = false;
    try {
        if (inBatch) {
            m_statements->use(QStringLiteral("SAVEPOINT LEGACY_ROW"))->exec();
            try {
                inserts();
                m_statements->use(QStringLiteral("RELEASE SAVEPOINT LEGACY_ROW ONLY"))->exec();
            } catch (...) {
                try {
                    m_statements->use(QStringLiteral("ROLLBACK TO SAVEPOINT LEGACY_ROW"))->exec();
                } catch (...) {
                    m_batchSpoiled = true;
                }
                throw;
            }
        } else {
            db::Transaction transaction(m_connection);
            inserts();
            transaction.commit();
            ++m_imported;
        }
    } catch (const std::exception& e) {
        // The log names the step; the message names the row.
        throw platform::Error(legacyStepCaptions().at(int(step)) + QStringLiteral(" [") + key +
                              QStringLiteral("] 寫入失敗: ") + QString::fromStdString(e.what()));
    }
}

void LegacyImport::insertProduct(const QString& table, const QString& code, const LegacyRow& t)
{
    const QString barcode = t("sk_bcode").trimmed().isEmpty() ? code : t("sk_bcode");
    const double price1 = legacyNumber(t("sk_price1"));
    const QString empty;
    insert(table, Values{{"PROD_ID", code},
                         {"PROD_BARCODE", barcode},
                         {"PROD_NAME", t("sk_name")},
                         {"PROD_SNAME", platform::cutBig5(t("sk_name"), 20).trimmed()},
                         {"PROD_SCALE", platform::cutBig5(t("sk_spec"), 20).trimmed()},
                         {"PD_ITEMID", platform::cutBig5(t("sk_ikind"), 10).trimmed()},
                         {"SUPP_CORP_ID", t("sk_suppno")},
                         {"UNIT_ID", t("sk_unit")},
                         {"TAX_KIND", t("sk_fld12").trimmed().startsWith(QLatin1Char('2')) ? "N" : "Y"},
                         {"STK_QTY_YN", "Y"},
                         {"MS_YN", "N"},
                         {"WEBSHOW_YN", "N"},
                         {"STOP_IN_YN", "N"},
                         {"STOP_SALE_YN", "N"},
                         {"DEL_FLAG_YN", "N"},
                         {"SELECT_YN", "N"},
                         {"SEC_DIS", "Y"},
                         {"SALE_PRICE", price1},
                         {"ORIGINAL_PRICE", price1},
                         {"MONEY_ID", "NT"},
                         {"PROD_ID2", empty},
                         {"PROD_ENAME", empty},
                         {"PD_ITEMNAME", empty},
                         {"PD_CLASSID", empty},
                         {"PD_CLASSNAME", empty},
                         {"SUPP_CORP_NAME", empty},
                         {"BRAND_ID", empty},
                         {"BRAND_NAME", empty},
                         {"PRODUCTION_PLACE", empty},
                         {"P_PU", empty}} +
                      audit());
    Values second{{"PROD_ID", code}, {"PUT_ID", empty}, {"P_LOWQTY", 1.0}, {"P_CHANGE_YN", "Y"}};
    for (const char* zero :
         {"FIRST_COST", "STD_COST", "AVG_COST", "MAVG_COST", "LAST_COST", "NETAVG_COST", "SAFE_DAY", "SAFE_QTY",
          "BEFORE_QTY", "NOW_QTY", "BEFORE_LENDQTY", "LENDQTY", "P_LENGTH", "P_WIDTH", "P_HEIGHT"})
        second.append({QLatin1String(zero), 0.0});
    insert(QStringLiteral("PRODUCT2"), second + audit());
    // Levels 5 and 6 have no legacy price of their own and take the second one.
    const char* levels[] = {"sk_price1", "sk_price2", "sk_price3", "sk_price4", "sk_price5", "sk_price2", "sk_price2"};
    for (int level = 0; level < 7; ++level)
        insert(QStringLiteral("PROD_PRICE"),
               {{"PROD_ID", code}, {"PRICE_NO", level}, {"DEFINE_PRICE", legacyNumber(t(levels[level]))}});
}

void LegacyImport::insertClass(const QString& table, const QString& code, const LegacyRow& t)
{
    insert(table, Values{{"CLASS_ID", code}, {"CLASS_NAME", t("CT_KINDNAME")}} + audit());
}

void LegacyImport::insertParty(const QString& table, const QString& code, const LegacyRow& t)
{
    bool ok = false;
    const int priceNo = t("ct_payfg").trimmed().toInt(&ok);
    const QString empty;
    insert(table, Values{{"CORP_ID", code},
                         {"PARANT_CORP", code},
                         {"CORP_NAME", t("CT_NAME")},
                         {"CORP_SNAME", t("CT_SNAME")},
                         {"CORP_TEL", t("CT_TEL")},
                         {"CONT_PHONE", t("CT_TEL")},
                         {"CORP_FAX", t("CT_FAX")},
                         {"CORP_ZIPCODE", t("CT_ZIP")},
                         {"CLASS_ID", t("CT_CUSTKIND")},
                         {"TAX_FLAG", t("ct_tcd").trimmed() == QLatin1String("1") ? "0" : "1"},
                         {"BUSINESS_NUM", t("ct_unino")},
                         {"CORP_ADDRESS", t("ct_addr1")},
                         {"FREI_ADDRESS", t("ct_addr1")},
                         {"INVO_ADDRESS", t("ct_addr2")},
                         {"FAC_ADDRESS", t("ct_addr3")},
                         {"BOSS", t("ct_presid")},
                         {"CONT_PEOPLE", t("ct_contact")},
                         {"EMPLOYEE_ID", t("ct_sales")},
                         {"PRICE_NO", ok ? priceNo : 1},
                         {"CLOSEACC_DAY", 31},
                         {"CLASS_NAME", empty},
                         {"CONT_MOBILE", empty},
                         {"EMPLOYEE_NAME", empty},
                         {"PAY_CLASS", empty},
                         {"CHECK_TITLE", empty}} +
                      audit());
    Values accounts{{"CORP_ID", code}};
    for (const char* zero : {"BEFORE_NOTPAY", "BEFORE_ADVPAY", "NOTPAY", "ADVPAY"})
        accounts.append({QLatin1String(zero), 0.0});
    insert(table + QStringLiteral("_ACCOUNTS"), accounts + audit());
}

void LegacyImport::insertEmployee(const QString& table, const QString& code, const LegacyRow& t)
{
    // No role: the administrator grants one before the employee can work.
    insert(table, Values{{"EMPLOYEE_ID", code},
                         {"EMPLOYEE_NAME", t("em_name")},
                         {"PASS_WD", core::hashPassword(m_options.initialPassword)}} +
                      audit());
}

void LegacyImport::insertDepartment(const QString& table, const QString& code, const LegacyRow& t)
{
    insert(table, Values{{"DEPART_ID", code}, {"DEPART_NAME", t("dp_name")}} + audit());
}

// --- documents ---------------------------------------------------------------------------------------------

void LegacyImport::importDocuments(LegacyStep step)
{
    m_counts = {};
    const DocumentStep* kind = nullptr;
    for (const DocumentStep& s : kDocumentSteps)
        if (s.step == step)
            kind = &s;
    const QString formClass = QLatin1String(kind->formClass);
    // An edition without this document goes on with the steps after it.
    if (!ui::isFormRegistered(formClass)) {
        if (onNote)
            onNote(legacyStepCaptions().at(int(step)) + QStringLiteral(": 本系統尚無此單據，略過。"));
        return;
    }

    QString sql = QStringLiteral("SELECT SP_NO,SP_DATE,sp_ctno,"
                                 "(SELECT MAX(ST_DATETIME) FROM stracer WHERE st_afterno=SSLIP.SP_NO AND "
                                 "st_class='S') AS E_DATETIME FROM SSLIP WHERE SP_SLIP_FG=?");
    QVariantList params{QLatin1String(kind->legacyKind)};
    if (m_options.billDate) {
        sql += QStringLiteral(" AND SP_DATE=?");
        params << m_options.billDate->toString(QStringLiteral("yyyy/MM/dd"));
    }
    sql += QStringLiteral(" ORDER BY SP_NO");
    const db::OdbcRows bills = read(sql, params);

    // The form lives for the step, also when a refusal ends it: a half-built document goes with it.
    std::unique_ptr<ui::Form> owned(ui::createFormByClassName(formClass, m_formOwner));
    auto* form = dynamic_cast<document::TFormDocument*>(owned.get());
    if (!form)
        throw platform::Error(formClass + QStringLiteral(" 不是單據視窗"));
    form->setKind(ui::FormKind::TopLevel);
    form->setCaption(QLatin1String(kind->caption));
    // The form's own start-up runs now and unguarded: a form that could not read what it works
    // with ends the step rather than importing through it.
    form->formTimer()->stop();
    form->afterOpening();
    form->sMainFlag = QLatin1String(kind->kindCode);
    // Legacy lines name products by their code.
    form->findChild<QComboBox*>(QStringLiteral("ComboBox2"))->setCurrentIndex(0);

    const document::DocumentKind& documentKind = form->kind();
    const QString party = documentKind.partyIdColumn();
    data::ClientDataSet& master = *form->CDS_DataMaster;
    data::ClientDataSet& lines = *form->CDS_DataSub;
    auto m = [&](const char* name) { return master.fieldByName(QLatin1String(name)); };
    auto l = [&](const char* name) { return lines.fieldByName(QLatin1String(name)); };

    const QString caption = legacyStepCaptions().at(int(step));
    core::ProductFinder products(m_connection);
    const int codeSize = l("TEMPPRODID")->size();
    // A receipt or purchase return line whose code names no product would end the whole run at
    // the form's refusal: the line is left out and named in the log, and the bill goes on without
    // it. The sales forms' refusal of such a code still ends the run, as it tells the user why.
    auto knownProduct = [&](const QString& number, const QString& code) {
        if (code.isEmpty() || ((codeSize <= 0 || code.size() <= codeSize) &&
                               products.find(code, core::ProductCodeKind::Code, documentKind.packBarcodes)))
            return true;
        ++m_counts.skippedLines;
        if (onNote)
            onNote(caption + QStringLiteral(" [") + number + QStringLiteral("] 商品 [") + code +
                   QStringLiteral("] 不存在，該筆明細未轉入"));
        return false;
    };
    auto importBill = [&](int b, const QString& number) {
        const QString stamp = bills.text(b, QStringLiteral("E_DATETIME"));
        // A document is the bill's only when kind and number both match: another kind may carry
        // the same legacy number.
        QString found, note;
        {
            db::Query q(m_connection, QStringLiteral("SELECT MASTERBILLID,NOTE FROM %1 WHERE SOURCE_TYPE = ? AND "
                                                     "SOURCE_ID = CAST(? AS VARCHAR(255)) ORDER BY MASTERBILLID")
                                          .arg(documentKind.masterTable()));
            q.bind(0, QLatin1String(kind->kindCode));
            q.bind(1, number);
            q.open();
            if (q.next()) {
                found = q.asString(0);
                note = q.asString(1);
            }
        }
        if (!found.isEmpty() && note == stamp) {
            ++m_counts.unchanged;
            return;
        }
        form->openBrowseKeys(found.isEmpty() ? QStringList() : QStringList{found});
        if (found.isEmpty()) {
            master.append();
        } else {
            master.edit();
            while (!lines.isEmpty()) {
                lines.first();
                lines.deleteRecord();
            }
        }
        m("BILL_DATE")->setAsString(legacyDate(bills.text(b, QStringLiteral("SP_DATE"))));
        m("SOURCE_TYPE")->setAsString(QLatin1String(kind->kindCode));
        setWhole(*m("SOURCE_ID"), number);
        setWhole(*master.fieldByName(party), bills.text(b, QStringLiteral("sp_ctno")));
        m("NOTE")->setAsString(stamp);

        const db::OdbcRows legacyLines =
            m_source.query(QStringLiteral("SELECT * FROM SSLPDT WHERE SD_SLIP_FG=? AND SD_NO=?"),
                           {QLatin1String(kind->legacyKind), number});
        int taken = 0, unknown = 0;
        for (int i = 0; i < legacyLines.size(); ++i) {
            auto t = [&](const char* column) { return chopped(legacyLines.text(i, QLatin1String(column))); };
            const double qty = legacyNumber(t(kind->sales ? "SD_BYSZ1" : "sd_qty"));
            if (qty == 0)
                continue;
            const double price = kind->sales ? legacyNumber(t("sd_stot")) / qty : legacyNumber(t("sd_price"));
            QString code = t("sd_skno");
            if (kind->sales && m_options.quenby && code.contains(QLatin1Char('-')))
                code = code.left(code.indexOf(QLatin1Char('-')));
            if (!kind->sales && !knownProduct(number, code)) {
                ++unknown;
                continue;
            }
            lines.append();
            setWhole(*l("TEMPPRODID"), code);
            l("V_QTY")->setAsFloat(qty);
            l("B_PRICE")->setAsFloat(price);
            // The legacy price is what the line was sold at: no discount of the price look-up on top.
            l("U_DIS")->setAsFloat(100);
            lines.post();
            ++taken;
        }
        if (found.isEmpty() && taken == 0 && kind->sales) {
            form->cancelQuietly();
            ++m_counts.dropped;
            return;
        }
        // A bill none of whose products is known is no bill: it stays out (a stored one as it was),
        // named in the log, and the run goes on.
        if (taken == 0 && unknown > 0) {
            form->cancelQuietly();
            ++m_counts.dropped;
            if (onNote)
                onNote(caption + QStringLiteral(" [") + number + QStringLiteral("] 無可轉入的明細，單據未轉入"));
            return;
        }
        try {
            master.post();
        } catch (const platform::SilentAbort&) {
            if (!kind->passesFailedSaves || !form->lastSaveFailed())
                throw;
            // The save rolled the bill's rows back; the form lets go of what it holds of them.
            form->openBrowseKeys(found.isEmpty() ? QStringList() : QStringList{found});
            ++m_counts.failed;
            if (onNote)
                onNote(caption + QStringLiteral(" [") + number + QStringLiteral("] 資料存檔失敗..!"));
            return;
        }
        ++(found.isEmpty() ? m_counts.created : m_counts.updated);
        ++m_imported;
    };
    for (int b = 0; b < bills.size(); ++b) {
        if (onRow)
            onRow();
        const QString number = bills.text(b, QStringLiteral("SP_NO"));
        // Whatever ends the run, the log names the bill it stopped at.
        try {
            importBill(b, number);
        } catch (const platform::SilentAbort&) {
            if (onNote)
                onNote(caption + QStringLiteral(" [") + number + QStringLiteral("] 轉入中斷"));
            throw;
        } catch (const std::exception& e) {
            throw platform::Error(caption + QStringLiteral(" [") + number + QStringLiteral("] 轉入失敗: ") +
                                  QString::fromStdString(e.what()));
        }
    }
}

// --- split settings ----------------------------------------------------------------------------------------

void LegacyImport::importSplitSettings()
{
    if (!m_options.quenby) {
        if (onStepStart)
            onStepStart(0);
        return;
    }
    const int count =
        m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM PRODUCT WHERE PROD_ID LIKE 'YY%'")).toInt();
    if (onStepStart)
        onStepStart(count);
    QStringList codes;
    {
        db::Query q(m_connection,
                    QStringLiteral("SELECT PROD_ID FROM PRODUCT WHERE PROD_ID LIKE 'YY%' ORDER BY PROD_ID"));
        q.open();
        while (q.next())
            codes << q.asString(0);
    }
    for (const QString& code : codes) {
        if (onRow)
            onRow();
        const QString base = code.mid(2, 20).trimmed();
        if (base.isEmpty() ||
            m_connection
                .scalar(QStringLiteral("SELECT 1 FROM PROD_WORK WHERE PROD_ID = ? AND DE_PROD_ID = ?"), {code, base})
                .isValid())
            continue;
        const QVariant name =
            m_connection.scalar(QStringLiteral("SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = ?"), {base});
        if (!name.isValid())
            continue;
        writeRow(LegacyStep::SplitSettings, code, [&] {
            insert(QStringLiteral("PROD_WORK"), Values{{"PROD_ID", code},
                                                       {"SER_NO", "001"},
                                                       {"DE_PROD_ID", base},
                                                       {"TEMPPRODID", base},
                                                       {"DE_PROD_NAME", name},
                                                       {"PR_VALUE", 1.0}} +
                                                    audit());
        });
    }
}

} // namespace shell
