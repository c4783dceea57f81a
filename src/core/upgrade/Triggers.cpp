#include "core/settlement/SettledKinds.h"
#include "core/upgrade/Upgrader.h"

#include "platform/db/Connection.h"

namespace core::upgrade {

namespace {

// Firebird's RDB$TRIGGER_TYPE codes of the headers used here.
constexpr int kAfterInsert = 2;
constexpr int kAfterUpdate = 4;
constexpr int kBeforeDelete = 5;

QString qty(const char* row, const char* column)
{
    return QStringLiteral("COALESCE(%1.%2, 0)").arg(QLatin1String(row), QLatin1String(column));
}

/// One half of a stock movement: the product/store row of the NEW or OLD line moves by the quantity.
/// Nulls count as 0 on both sides, so a missing quantity never blanks the on-hand figure.
QString moveStock(const char* row, char sign, const QString& quantity, const char* store = "STOCK_ID")
{
    return QStringLiteral("  UPDATE STORE_QTY SET NOW_QTY = COALESCE(NOW_QTY, 0) %2 %3\n"
                          "   WHERE PROD_ID = %1.PROD_ID AND STOCK_ID = %1.%4;\n")
        .arg(QLatin1String(row), QChar(sign), quantity, QLatin1String(store));
}

/// A transfer line's quantity leaves its source store and reaches its target store; `sign` -1
/// takes the move back.
QString transfer(const char* row, int sign)
{
    return moveStock(row, sign > 0 ? '-' : '+', qty(row, "QTY"), "SRC_STOCK_ID") +
           moveStock(row, sign > 0 ? '+' : '-', qty(row, "QTY"), "TAR_STOCK_ID");
}

QString block(const QString& statements)
{
    return QStringLiteral("BEGIN\n") + statements + QStringLiteral("END");
}

QString whenStocked(const char* row, const QString& statements)
{
    return QStringLiteral("  IF (%1.STK_QTY_YN = 'Y') THEN\n  BEGIN\n").arg(QLatin1String(row)) + statements +
           QStringLiteral("  END\n");
}

/// The invoice-link triggers copy or blank the invoice fields on the document chosen by FLAG_MARK.
QString invoiceLink(const char* row, bool blank, const char* p, const char* n, const char* d)
{
    QString out;
    const std::pair<const char*, const char*> masters[] = {{"P", p}, {"N", n}, {"D", d}};
    for (const auto& [mark, table] : masters) {
        const QString values = blank ? QStringLiteral("INVOICE_CLASS = '', INVOICE_NUM = '', INVOICE_DATE = ''")
                                     : QStringLiteral("INVOICE_CLASS = %1.INVOICE_CLASS, INVOICE_NUM = %1.INVOICE_NUM, "
                                                      "INVOICE_DATE = %1.INVOICE_DATE")
                                           .arg(QLatin1String(row));
        out += QStringLiteral(
                   "  IF (%1.FLAG_MARK = '%2') THEN\n    UPDATE %3 SET %4 WHERE MASTERBILLID = %1.TRAN_BILLID;\n")
                   .arg(QLatin1String(row), QLatin1String(mark), QLatin1String(table), values);
    }
    return out;
}

QString addTo(const char* row, const char* account, char sign, const QString& amount, const char* indent = "  ")
{
    return QStringLiteral("%5UPDATE BANK_ACCOUNT SET NOW_AMT = COALESCE(NOW_AMT, 0) %3 %4 WHERE ACNT_ID = %1.%2;\n")
        .arg(QLatin1String(row), QLatin1String(account), QChar(sign), amount, QLatin1String(indent));
}

/// Bank balance effect of one slip (BANK_IO, BANK_CASH): in for type "0", out with the fee for type "1".
QString slipEffect(const char* row, bool reverse)
{
    const QString amount = qty(row, "CURR_AMT");
    const QString withFee = QStringLiteral("(%1 + %2)").arg(amount, qty(row, "CASH_COST"));
    return QStringLiteral("  IF (%1.CASH_ETYPE = '0') THEN\n").arg(QLatin1String(row)) +
           addTo(row, "ACNT_ID", reverse ? '-' : '+', amount, "    ") +
           QStringLiteral("  ELSE IF (%1.CASH_ETYPE = '1') THEN\n").arg(QLatin1String(row)) +
           addTo(row, "ACNT_ID", reverse ? '+' : '-', withFee, "    ");
}

/// A transfer leaves its out-account with its fee and reaches its in-account.
QString transferEffect(const char* row, bool reverse)
{
    const QString out = QStringLiteral("(%1 + %2)").arg(qty(row, "OUT_CURR_AMT"), qty(row, "OUT_COST"));
    return addTo(row, "OUT_ACNT_ID", reverse ? '+' : '-', out) +
           addTo(row, "IN_ACNT_ID", reverse ? '-' : '+', qty(row, "IN_CURR_AMT"));
}

QString paidChequesEffect(const char* row, bool reverse)
{
    return addTo(row, "ACNT_ID", reverse ? '+' : '-', qty(row, "TOTAL_CURRAMT"));
}

QString cashedChequesEffect(const char* row, bool reverse)
{
    return addTo(row, "ACNT_ID", reverse ? '-' : '+', qty(row, "TOTAL_CURRAMT"));
}

/// A discounting batch's payout counts for its discount account, whichever account it was paid into.
QString discountEffect(const char* row, bool reverse)
{
    return addTo(row, "ACNT_ID", reverse ? '-' : '+', qty(row, "IN_CURR_AMT"));
}

} // namespace

void Upgrader::createTrigger(const QString& name, const QString& table, const QString& header, const QString& body)
{
    if (m_cat.hasTrigger(table, name))
        return;
    ddl(QStringLiteral("CREATE TRIGGER %1 FOR %2 %3\nAS\n%4").arg(name, table, header, body));
    m_cat.noteTrigger(table, name);
}

void Upgrader::runTriggers()
{
    for (const char* t : {"ASMPROD", "OPENPROD"}) {
        const QString target = QStringLiteral("%1_TARSUB").arg(QLatin1String(t));
        const QString source = QStringLiteral("%1_SRCSUB").arg(QLatin1String(t));
        createTrigger(target + "TRIGGER1", target, "ACTIVE AFTER INSERT POSITION 1",
                      block(moveStock("NEW", '+', qty("NEW", "QTY"))));
        createTrigger(target + "TRIGGER2", target, "ACTIVE BEFORE DELETE POSITION 1",
                      block(moveStock("OLD", '-', qty("OLD", "QTY"))));
        createTrigger(target + "TRIGGER3", target, "ACTIVE AFTER UPDATE POSITION 1",
                      block(moveStock("OLD", '-', qty("OLD", "QTY")) + moveStock("NEW", '+', qty("NEW", "QTY"))));
        // Consumed lines move QTY, the single units their ledger rows count; RU_QTY is in the typed
        // unit, which differs for a line entered by pack barcode. Older databases moved RU_QTY.
        const std::pair<QString, QString> consumed[] = {
            {"ACTIVE AFTER INSERT POSITION 1", block(moveStock("NEW", '-', qty("NEW", "QTY")))},
            {"ACTIVE BEFORE DELETE POSITION 1", block(moveStock("OLD", '+', qty("OLD", "QTY")))},
            {"ACTIVE AFTER UPDATE POSITION 1",
             block(moveStock("OLD", '+', qty("OLD", "QTY")) + moveStock("NEW", '-', qty("NEW", "QTY")))}};
        for (int i = 0; i < 3; ++i) {
            const QString name = source + "TRIGGER" + QString::number(i + 1);
            const auto& [header, body] = consumed[i];
            if (m_cat.hasTrigger(source, name) &&
                m_conn
                    .scalar(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"),
                            {name})
                    .toString()
                    .contains(QLatin1String("RU_QTY")))
                ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 %3\nAS\n%4").arg(name, source, header, body));
            createTrigger(name, source, header, body);
        }
    }
    createTrigger("POS_DET_TRG11", "POS_DETAIL", "ACTIVE AFTER INSERT POSITION 0",
                  block(whenStocked("NEW", moveStock("NEW", '-', qty("NEW", "QTY")))));
    createTrigger("POS_DET_TRG12", "POS_DETAIL", "ACTIVE BEFORE DELETE POSITION 0",
                  block(whenStocked("OLD", moveStock("OLD", '+', qty("OLD", "QTY")))));
    createTrigger("POS_DET_TRG13", "POS_DETAIL", "ACTIVE AFTER UPDATE POSITION 0",
                  block(whenStocked("OLD", moveStock("OLD", '+', qty("OLD", "QTY"))) +
                        whenStocked("NEW", moveStock("NEW", '-', qty("NEW", "QTY")))));
    // Only the inserted line is exploded, so earlier lines of the same product are not repeated.
    // Component names are cut to the width of the component table rather than refusing the sale.
    createTrigger(
        "POS_DET_TRG14", "POS_DETAIL", "ACTIVE AFTER INSERT POSITION 0",
        block(QStringLiteral(
            "  IF (NEW.MS_YN = 'Y') THEN\n"
            "    INSERT INTO POS_DETAIL_DET (MASTERBILLID, SAL_DATE, SAL_NO, M_PROD_ID, M_SAL_QTY, D_PROD_ID,\n"
            "        D_PROD_NAME, D_QTY, D_UNIT_ID, D_COST, T_COST, STOCK_ID, T_SALQTY, STK_QTY_YN, FLAG)\n"
            "    SELECT NEW.MASTERBILLID, NEW.SAL_DATE, NEW.SAL_NO, NEW.PROD_ID, NEW.QTY, B.DE_PROD_ID,\n"
            "        SUBSTRING(B.DE_PROD_NAME FROM 1 FOR 50), B.DE_QTY, B.DE_UNIT_ID, B.DE_COST,\n"
            "        NEW.QTY * B.DE_QTY * B.DE_COST, NEW.STOCK_ID, NEW.QTY * B.DE_QTY,\n"
            "        (SELECT FIRST 1 P.STK_QTY_YN FROM PRODUCT P WHERE P.PROD_ID = B.DE_PROD_ID), NEW.SAL_CODE\n"
            "    FROM PROD_BOM B WHERE B.PROD_ID = NEW.PROD_ID;\n")));
    createTrigger("POS_DET_TRG15", "POS_DETAIL", "ACTIVE BEFORE DELETE POSITION 0",
                  block(QStringLiteral("  DELETE FROM POS_DETAIL_DET WHERE MASTERBILLID = OLD.MASTERBILLID;\n")));
    rewriteBankTriggers();
    createTrigger("INV_SUB_TRGDEL1", "INVOICE_SUB", "ACTIVE BEFORE DELETE POSITION 0",
                  block(invoiceLink("OLD", true, "PURCHASE_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER")));
    createTrigger("INV_SUB_TRGINS1", "INVOICE_SUB", "ACTIVE AFTER INSERT POSITION 0",
                  block(invoiceLink("NEW", false, "PURCHASE_MASTER", "PURCHASEBK_MASTER", "PURCHASEDIS_MASTER")));
    createTrigger("OUTV_SUB_TRGDEL1", "OUTVOICE_SUB", "ACTIVE BEFORE DELETE POSITION 0",
                  block(invoiceLink("OLD", true, "CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER")));
    createTrigger("OUTV_SUB_TRGINS1", "OUTVOICE_SUB", "ACTIVE AFTER INSERT POSITION 0",
                  block(invoiceLink("NEW", false, "CUSTSALE_MASTER", "CUSTSALEBK_MASTER", "CUSTSALEDIS_MASTER")));
    const QString reworkOld = '(' + qty("OLD", "QTY") + " + " + qty("OLD", "GIVE_QTY") + ')';
    const QString reworkNew = '(' + qty("NEW", "QTY") + " + " + qty("NEW", "GIVE_QTY") + ')';
    createTrigger("REWORK_DET_TRGINS1", "REWORKORDER_DETAIL", "ACTIVE AFTER INSERT POSITION 0",
                  block(whenStocked("NEW", moveStock("NEW", '-', reworkNew))));
    createTrigger("REWORK_DET_TRGDEL1", "REWORKORDER_DETAIL", "ACTIVE BEFORE DELETE POSITION 0",
                  block(whenStocked("OLD", moveStock("OLD", '+', reworkOld))));
    createTrigger("REWORK_DET_TRGUPD1", "REWORKORDER_DETAIL", "ACTIVE AFTER UPDATE POSITION 0",
                  block(whenStocked("OLD", moveStock("OLD", '+', reworkOld)) +
                        whenStocked("NEW", moveStock("NEW", '-', reworkNew))));
    // Transfers keep each store's quantity between recounts; the product's total does not change.
    createTrigger("STOCKMOVE_DET_INS1", "STOCKMOVE_DETAIL", "ACTIVE AFTER INSERT POSITION 0",
                  block(transfer("NEW", 1)));
    createTrigger("STOCKMOVE_DET_DEL1", "STOCKMOVE_DETAIL", "ACTIVE AFTER DELETE POSITION 0",
                  block(transfer("OLD", -1)));
    createTrigger("STOCKMOVE_DET_EDIT1", "STOCKMOVE_DETAIL", "ACTIVE AFTER UPDATE POSITION 0",
                  block(transfer("OLD", -1) + transfer("NEW", 1)));
}

const QStringList& bankBalanceTables()
{
    static const QStringList tables{QStringLiteral("BANK_IO"),        QStringLiteral("BANK_CASH"),
                                    QStringLiteral("BANK_TRAN"),      QStringLiteral("CHKPCSH_MASTER"),
                                    QStringLiteral("CHKRCSH_MASTER"), QStringLiteral("CHKRDIS_MASTER")};
    return tables;
}

void Upgrader::rewriteBankTriggers()
{
    using Effect = QString (*)(const char*, bool);
    const std::pair<const char*, Effect> tables[] = {
        {"BANK_IO", slipEffect},
        {"BANK_CASH", slipEffect},
        {"BANK_TRAN", transferEffect},
        {"CHKPCSH_MASTER", paidChequesEffect},
        {"CHKRCSH_MASTER", cashedChequesEffect},
        {"CHKRDIS_MASTER", discountEffect},
    };
    for (const auto& [tableName, effect] : tables) {
        const QString table = QLatin1String(tableName);
        if (!m_cat.hasTable(table))
            continue;
        const QString stem = QStringLiteral("TRG_") + table;
        struct Rewrite {
            QString name;
            int type;
            const char* header;
            QString body;
        };
        // An update takes the old row's movement back, then makes the new row's, so a row moved to
        // another account or type leaves both accounts right.
        const Rewrite rewrites[] = {
            {stem + "_INS1", kAfterInsert, "AFTER INSERT", block(effect("NEW", false))},
            {stem + "_DEL1", kBeforeDelete, "BEFORE DELETE", block(effect("OLD", true))},
            {stem + "_UPD1", kAfterUpdate, "AFTER UPDATE", block(effect("OLD", true) + effect("NEW", false))},
        };
        // A database that keeps the balance of this table by triggers of other names keeps them:
        // ours beside them would move every balance twice.
        if (!m_cat.hasTrigger(table, rewrites[0].name) && m_cat.relationTriggerMentions(table, "BANK_ACCOUNT"))
            continue;
        for (const Rewrite& r : rewrites) {
            const QString source = QStringLiteral("AS\n") + r.body;
            const Catalogue::Trigger* t = m_cat.trigger(r.name);
            if (t && t->relation != table)
                continue;
            if (!t) {
                ddl(QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE %3 POSITION 0\n%4")
                        .arg(r.name, table, QLatin1String(r.header), source));
            } else if (t->active && t->position == 0 && t->type == r.type && t->source.trimmed() == source) {
                continue;
            } else {
                ddl(QStringLiteral("ALTER TRIGGER %1 ACTIVE %2 POSITION 0\n%3")
                        .arg(r.name, QLatin1String(r.header), source));
            }
            m_cat.noteTrigger(table, r.name, {{}, source, r.type, 0, true});
        }
    }
}

void Upgrader::shipSettlementTriggers()
{
    // Built from the settled kinds at every run, so a kind added to them reaches the databases that
    // already exist; a kind whose table this edition lacks is left out.
    const auto present = [this](const QString& table) { return m_cat.hasTable(table) && !m_cat.isView(table); };
    for (const SettleSide side : {SettleSide::Payment, SettleSide::Receipt}) {
        for (const SettlementTrigger& t : settlementTriggers(side, present)) {
            if (!present(t.table))
                continue;
            const Catalogue::Trigger* stored = m_cat.trigger(t.name);
            if (stored && stored->relation != t.table)
                continue;
            if (stored && stored->active && stored->position == 0 && stored->type == t.type &&
                stored->source.trimmed() == t.body)
                continue;
            ddl(QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE %3 POSITION 0\n%4")
                    .arg(t.name, t.table, t.event, t.body));
            m_cat.noteTrigger(t.table, t.name, {{}, t.body, t.type, 0, true});
        }
    }
}

namespace {

/// What a batch or return row does to the cheque it names: the state its cheque must be in, the
/// state it gives, the state its removal gives back and the columns it fills and clears.
struct ChequeMove {
    const char* table;
    const char* cheques;
    const char* accepts;
    const char* gives;
    const char* back;
    const char* fills;
    const char* clears;
};

const ChequeMove kChequeMoves[] = {
    {"CHKRDIS_DETAIL", "CHK_RCV", "CHK_TYPE = '0'", "4", "OLD.OLD_CHKTYPE", ", CHKRDIS_DATE = NEW.BILL_DATE",
     ", CHKRDIS_DATE = ''"},
    {"CHKRAGT_DETAIL", "CHK_RCV", "CHK_TYPE = '0'", "1", "'0'",
     ", TRNACNT_ID = NEW.ACNT_ID, TRNDATE = COALESCE((SELECT FIRST 1 BILL_DATE FROM CHKRAGT_MASTER WHERE MASTERBILLID "
     "= NEW.MASTERBILLID), NEW.CHG_DATE, '')",
     ", TRNACNT_ID = '', TRNDATE = ''"},
    {"CHKRCHG_DETAIL", "CHK_RCV", "CHK_TYPE = '0'", "3", "'0'",
     ", TRNSUPP_CORP_ID = NEW.SUPP_CORP_ID, CHKRCHG_ID = NEW.MASTERBILLID, CHKRCHG_DATE = COALESCE((SELECT FIRST 1 "
     "BILL_DATE FROM CHKRCHG_MASTER WHERE MASTERBILLID = NEW.MASTERBILLID), NEW.CHG_DATE, '')",
     ", TRNSUPP_CORP_ID = '', CHKRCHG_ID = '', CHKRCHG_DATE = ''"},
    {"CHKRCSH_DETAIL", "CHK_RCV", "CHK_TYPE = '1'", "2", "'1'",
     ", CHKCASH_DATE = COALESCE((SELECT FIRST 1 BILL_DATE FROM CHKRCSH_MASTER WHERE MASTERBILLID = NEW.MASTERBILLID), "
     "NEW.BILL_DATE, '')",
     ", CHKCASH_DATE = ''"},
    {"CHKPCSH_DETAIL", "CHK_PAY", "CHK_TYPE = '0'", "2", "'0'", "", ""},
    {"CHK_RCVBK", "CHK_RCV", "CHK_TYPE = NEW.CHK_TYPE AND CHK_TYPE NOT IN ('2', '5')", "5", "OLD.CHK_TYPE", "", ""},
};

} // namespace

void Upgrader::shipChequeRules()
{
    if (!m_cat.hasTable("CHK_RCV"))
        return;
    if (m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_CHEQUE_STATE'"))
            .toInt() == 0)
        ddl(QStringLiteral("CREATE EXCEPTION E_CHEQUE_STATE '支票狀態已變更,不可異動..!'"));
    // A row for a cheque in another state, or the removal of one whose cheque has moved on since,
    // is refused, so a removal always undoes exactly what its insert did.
    for (const ChequeMove& m : kChequeMoves) {
        const QString table = QLatin1String(m.table);
        const QString cheques = QLatin1String(m.cheques);
        if (!m_cat.hasTable(table) || !m_cat.hasTable(cheques))
            continue;
        const QString refuse = QStringLiteral("    EXCEPTION E_CHEQUE_STATE;\n");
        createTrigger(
            table + "_TRGINS1", table, "ACTIVE AFTER INSERT POSITION 0",
            block(QStringLiteral("  IF (NOT EXISTS (SELECT 1 FROM %1 WHERE CHK_ID = NEW.CHK_ID AND %2)) THEN\n")
                      .arg(cheques, QLatin1String(m.accepts)) +
                  refuse +
                  QStringLiteral("  UPDATE %1 SET CHK_TYPE = '%2'%3 WHERE CHK_ID = NEW.CHK_ID;\n")
                      .arg(cheques, QLatin1String(m.gives), QLatin1String(m.fills))));
        createTrigger(table + "_TRGDEL1", table, "ACTIVE BEFORE DELETE POSITION 0",
                      block(QStringLiteral("  IF (EXISTS (SELECT 1 FROM %1 WHERE CHK_ID = OLD.CHK_ID AND CHK_TYPE IS "
                                           "DISTINCT FROM '%2')) THEN\n")
                                .arg(cheques, QLatin1String(m.gives)) +
                            refuse +
                            QStringLiteral("  UPDATE %1 SET CHK_TYPE = %2%3 WHERE CHK_ID = OLD.CHK_ID;\n")
                                .arg(cheques, QLatin1String(m.back), QLatin1String(m.clears))));
        // A row changes its cheque only by a delete and an insert.
        QString kept = QStringLiteral("OLD.CHK_ID IS DISTINCT FROM NEW.CHK_ID");
        if (table == QLatin1String("CHK_RCVBK"))
            kept += QStringLiteral(" OR OLD.CHK_TYPE IS DISTINCT FROM NEW.CHK_TYPE");
        else if (table == QLatin1String("CHKRDIS_DETAIL"))
            kept += QStringLiteral(" OR OLD.OLD_CHKTYPE IS DISTINCT FROM NEW.OLD_CHKTYPE");
        createTrigger(table + "_TRGUPD1", table, "ACTIVE BEFORE UPDATE POSITION 0",
                      block(QStringLiteral("  IF (%1) THEN\n").arg(kept) + refuse));
        // A batch saved again with another account, date or supplier keeps its lines; the cheques
        // still in the state it gave them follow it.
        if (*m.fills && table != QLatin1String("CHK_RCVBK"))
            createTrigger(table + "_TRGUPD2", table, "ACTIVE AFTER UPDATE POSITION 1",
                          block(QStringLiteral("  UPDATE %1 SET %2 WHERE CHK_ID = NEW.CHK_ID AND CHK_TYPE = '%3';\n")
                                    .arg(cheques, QLatin1String(m.fills).mid(2), QLatin1String(m.gives))));
    }
    // A register that already holds two rows of a number keeps working without its key, and the
    // report names the number; the forms still refuse a new duplicate.
    for (const char* t : {"CHK_RCV", "CHK_PAY", "CHK_RCVBK"}) {
        const QString table = QLatin1String(t), column = QStringLiteral("CHK_ID");
        const QString index = QStringLiteral("UX_%1_ID").arg(table);
        if (!m_cat.hasTable(table) || m_cat.hasIndex(index))
            continue;
        if (uniqueKey(table, column, QStringLiteral("CHK_ID IS NOT NULL"), index, QStringLiteral("(CHK_ID)"),
                      m_result.duplicateCheques))
            m_cat.noteIndex(index, table, column, true);
    }
}

} // namespace core::upgrade
