#include "core/document/CostRecalculation.h"

#include "core/LocalMoney.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QVariantList>

namespace document {

namespace {

// Ledger rows walked, or passed on the write, between two reports of progress.
constexpr int kStep = 8192;

// The kinds whose rows bring goods in and average what they bring.
const char* const kIncoming = "'EA', 'AC', 'AE', 'AF', 'AI', 'AJ'";
// The goods receipt: its newest line priced above nothing gives the product its last purchase cost.
const char* const kReceipt = "'AC'";

// Which ledger rows a run takes. The whole ledger is read in one scan and sorted once: a walk of
// the index per product would read the pages in ledger order, nearly one page per row.
struct Scope {
    const char* rows;     // the FROM clause's condition
    const char* walkPlan; // how the walk reads them
    const char* products; // the products whose openings are set
};
const Scope kAll{"", "PLAN SORT (PROD_CHGDATA NATURAL)", "P2.PROD_ID IN (SELECT PROD_ID FROM PRODUCT)"};
const Scope kOne{"WHERE PROD_ID = :ONE", "", "P2.PROD_ID = :ONE AND P2.PROD_ID IN (SELECT PROD_ID FROM PRODUCT)"};

// Every product's opening quantity is the sum of its stores'; the average cost of a product
// without ledger rows is its opening cost, that of one with rows is the walk's. Only rows whose
// figures change are written: a run over a ledger in order writes nothing.
const char* const kOpenings = R"(EXECUTE BLOCK (ONE VARCHAR(20) = ?)
AS
  DECLARE K CHAR(8) CHARACTER SET OCTETS;
  DECLARE Q DOUBLE PRECISION;
  DECLARE C DOUBLE PRECISION;
  DECLARE F DOUBLE PRECISION;
  DECLARE NQ DOUBLE PRECISION;
  DECLARE MOVED BOOLEAN;
BEGIN
  DELETE FROM PROD_CHGDATA_RECOST;
  FOR SELECT P2.RDB$DB_KEY, P2.BEFORE_QTY, P2.AVG_COST, COALESCE(P2.FIRST_COST, 0),
        (SELECT COALESCE(SUM(S.BEFORE_QTY), 0) FROM STORE_QTY S WHERE S.PROD_ID = P2.PROD_ID),
        EXISTS (SELECT 1 FROM PROD_CHGDATA L WHERE L.PROD_ID = P2.PROD_ID)
      FROM PRODUCT2 P2 WHERE %1
      INTO :K, :Q, :C, :F, :NQ, :MOVED DO
    IF (Q IS DISTINCT FROM NQ OR (NOT MOVED AND C IS DISTINCT FROM F)) THEN
      UPDATE PRODUCT2 SET BEFORE_QTY = :NQ, AVG_COST = IIF(:MOVED, AVG_COST, :F) WHERE RDB$DB_KEY = :K;
END)";

// One row's step of the walk, shared by the recalculation and by the saves that chain a product's
// rows again: from the running quantity Q, value A and cost C, the row's new figures; a row whose
// stored figures differ gets {WRITE} and CHANGED 1. Rows of the kinds that bring goods in average
// what they bring; every other row goes at the running cost, its outgoing and change costs too
// where it has those quantities (a group a row does not fill stays empty, as the saves leave it).
// IS DISTINCT FROM compares NULLs as values.
const char* const kRowVariables = R"(
  DECLARE K CHAR(8) CHARACTER SET OCTETS;
  DECLARE F VARCHAR(2);
  DECLARE Q DOUBLE PRECISION;
  DECLARE A DOUBLE PRECISION;
  DECLARE C DOUBLE PRECISION;
  DECLARE IQ DOUBLE PRECISION;
  DECLARE IA DOUBLE PRECISION;
  DECLARE OQ DOUBLE PRECISION;
  DECLARE CQ DOUBLE PRECISION;
  DECLARE EQ DOUBLE PRECISION;
  DECLARE EC DOUBLE PRECISION;
  DECLARE OC DOUBLE PRECISION;
  DECLARE OA DOUBLE PRECISION;
  DECLARE GC DOUBLE PRECISION;
  DECLARE GA DOUBLE PRECISION;
  DECLARE SBQ DOUBLE PRECISION;
  DECLARE SBA DOUBLE PRECISION;
  DECLARE SBC DOUBLE PRECISION;
  DECLARE SEQ DOUBLE PRECISION;
  DECLARE SEC DOUBLE PRECISION;
  DECLARE SEA DOUBLE PRECISION;
  DECLARE SOC DOUBLE PRECISION;
  DECLARE SOA DOUBLE PRECISION;
  DECLARE SGC DOUBLE PRECISION;
  DECLARE SGA DOUBLE PRECISION;
  DECLARE NP DOUBLE PRECISION;
  DECLARE LP DOUBLE PRECISION;
  DECLARE CHANGED SMALLINT;
)";
const char* const kRowColumns = "FLAG_ID, IN_QTY, IN_AMT, OUT_QTY, CHG_QTY, BEFORE_QTY, BEFORE_AMT, BEFORE_COST, "
                                "END_QTY, END_COST, END_AMT, OUT_COST, OUT_AMT, CHG_COST, CHG_AMT, NET_PRICE";
const char* const kRowInto = ":F, :IQ, :IA, :OQ, :CQ, :SBQ, :SBA, :SBC, :SEQ, :SEC, :SEA, :SOC, :SOA, :SGC, :SGA, :NP";
const char* const kRowStep = R"(
      EQ = Q + COALESCE(IQ, 0) - COALESCE(OQ, 0) + COALESCE(CQ, 0);
      IF (F IN ({INCOMING})) THEN
      BEGIN
        IF (Q + COALESCE(IQ, 0) <> 0) THEN
          EC = (A + COALESCE(IA, 0)) / (Q + COALESCE(IQ, 0));
        ELSE
          EC = C;
        OC = SOC;
        OA = SOA;
        GC = SGC;
        GA = SGA;
      END
      ELSE
      BEGIN
        EC = C;
        OC = IIF(OQ IS NULL, SOC, C);
        OA = C * OQ;
        GC = IIF(CQ IS NULL, SGC, C);
        GA = C * CQ;
      END
      CHANGED = 0;
      IF (SBQ IS DISTINCT FROM Q OR SBA IS DISTINCT FROM A OR SBC IS DISTINCT FROM C OR SEQ IS DISTINCT FROM EQ
          OR SEC IS DISTINCT FROM EC OR SEA IS DISTINCT FROM EC * EQ OR SOC IS DISTINCT FROM OC
          OR SOA IS DISTINCT FROM OA OR SGC IS DISTINCT FROM GC OR SGA IS DISTINCT FROM GA) THEN
      BEGIN
        {WRITE};
        CHANGED = 1;
      END
      Q = EQ;
      C = EC;
      A = EC * EQ;
      IF (F = {RECEIPT} AND COALESCE(NP, 0) <> 0) THEN
        LP = NP;
)";

// The new figures of a row from the step's: a row's amount before it is its cost times its
// quantity, and an outgoing row's amounts are its quantities at the cost before it.
const char* const kNewFigures =
    "BEFORE_QTY = :Q, BEFORE_AMT = :C * :Q, BEFORE_COST = :C, END_QTY = :EQ, END_COST = :EC, END_AMT = :EC * :EQ, "
    "OUT_COST = IIF(FLAG_ID IN ({INCOMING}) OR OUT_QTY IS NULL, OUT_COST, :C), OUT_AMT = IIF(FLAG_ID IN "
    "({INCOMING}), OUT_AMT, :C * OUT_QTY), CHG_COST = IIF(FLAG_ID IN ({INCOMING}) OR CHG_QTY IS NULL, CHG_COST, :C), "
    "CHG_AMT = IIF(FLAG_ID IN ({INCOMING}), CHG_AMT, :C * CHG_QTY)";

QString rowStep(const QString& write)
{
    return QString::fromLatin1(kRowStep)
        .replace(QLatin1String("{WRITE}"), write)
        .replace(QLatin1String("{INCOMING}"), QLatin1String(kIncoming))
        .replace(QLatin1String("{RECEIPT}"), QLatin1String(kReceipt));
}

QString newFigures()
{
    return QString::fromLatin1(kNewFigures).replace(QLatin1String("{INCOMING}"), QLatin1String(kIncoming));
}

// The walk: the ledger in ledger order, a document's rows in the order its lines were saved, each
// product from its opening. It writes nothing to the ledger; the new figures of the rows that
// change go to the transaction's scratch table. Rows of a code with no product are left alone.
// A row comes out first, then every kStep rows walked and at the end, each with the number of rows.
const char* const kWalk = R"(EXECUTE BLOCK (ONE VARCHAR(20) = ?)
RETURNS (DONE INTEGER, TOTAL INTEGER)
AS
  DECLARE P VARCHAR(20);
  DECLARE R VARCHAR(20);
  DECLARE KNOWN SMALLINT = 0;
  {VARIABLES}
BEGIN
  DONE = 0;
  SELECT COUNT(*) FROM PROD_CHGDATA {ROWS} INTO :TOTAL;
  SUSPEND;
  FOR SELECT RDB$DB_KEY, PROD_ID, {COLUMNS}
      FROM PROD_CHGDATA {ROWS} {PLAN} ORDER BY PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME
      INTO :K, :R, {INTO} DO
  BEGIN
    IF (R IS DISTINCT FROM P) THEN
    BEGIN
      IF (KNOWN = 1) THEN
        {COSTS};
      P = R;
      KNOWN = 0;
      LP = NULL;
      FOR SELECT FIRST 1 COALESCE(P2.BEFORE_QTY, 0), COALESCE(P2.FIRST_COST, 0)
          FROM PRODUCT P1 LEFT JOIN PRODUCT2 P2 ON P2.PROD_ID = P1.PROD_ID WHERE P1.PROD_ID = :P
          INTO :Q, :C DO
        KNOWN = 1;
      A = C * Q;
    END
    IF (KNOWN = 1) THEN
    BEGIN
      {STEP}
    END
    DONE = DONE + 1;
    IF (MOD(DONE, {EVERY}) = 0) THEN
      SUSPEND;
  END
  IF (KNOWN = 1) THEN
    {COSTS};
  SUSPEND;
END)";

// A product's costs after its last row: the average is that row's end cost, the last purchase cost
// the price of the newest receipt line walked (a product none priced keeps its own).
const char* const kProductCosts =
    "UPDATE PRODUCT2 SET AVG_COST = :C, LAST_COST = COALESCE(:LP, LAST_COST) WHERE PROD_ID = :P "
    "AND (AVG_COST IS DISTINCT FROM :C OR LAST_COST IS DISTINCT FROM COALESCE(:LP, LAST_COST))";

// The write: the scratch rows in storage order (a DB_KEY reversed is its record number first)
// against the ledger scanned in storage order, so each data page is read and written once. The
// amounts follow from the figures: a row's amount before it is its cost times its quantity, and
// an outgoing row's amounts are its quantities at the cost before it. Should a scratch row not be
// met in that order, it and those after it are written by key. One row comes every kStep ledger
// rows passed, and one at the end.
const char* const kWrite = R"(EXECUTE BLOCK (ONE VARCHAR(20) = ?)
RETURNS (DONE INTEGER)
AS
  DECLARE K CHAR(8) CHARACTER SET OCTETS;
  DECLARE DK CHAR(8) CHARACTER SET OCTETS;
  DECLARE Q DOUBLE PRECISION;
  DECLARE C DOUBLE PRECISION;
  DECLARE EQ DOUBLE PRECISION;
  DECLARE EC DOUBLE PRECISION;
  DECLARE NEW_ROWS CURSOR FOR (SELECT ROW_KEY, BEFORE_QTY, BEFORE_COST, END_QTY, END_COST
      FROM PROD_CHGDATA_RECOST ORDER BY REVERSE(ROW_KEY));
BEGIN
  DONE = 0;
  OPEN NEW_ROWS;
  FETCH NEW_ROWS INTO :K, :Q, :C, :EQ, :EC;
  IF (ROW_COUNT = 0) THEN
    K = NULL;
  IF (K IS NOT NULL) THEN
    FOR SELECT RDB$DB_KEY AS DK FROM PROD_CHGDATA %1 INTO :DK AS CURSOR LEDGER DO
    BEGIN
      IF (DK = K) THEN
      BEGIN
        UPDATE PROD_CHGDATA SET %2 WHERE CURRENT OF LEDGER;
        FETCH NEW_ROWS INTO :K, :Q, :C, :EQ, :EC;
        IF (ROW_COUNT = 0) THEN
        BEGIN
          K = NULL;
          LEAVE;
        END
      END
      DONE = DONE + 1;
      IF (MOD(DONE, %3) = 0) THEN
        SUSPEND;
    END
  WHILE (K IS NOT NULL) DO
  BEGIN
    UPDATE PROD_CHGDATA SET %2 WHERE RDB$DB_KEY = :K;
    FETCH NEW_ROWS INTO :K, :Q, :C, :EQ, :EC;
    IF (ROW_COUNT = 0) THEN
      K = NULL;
  END
  CLOSE NEW_ROWS;
  SUSPEND;
END)";

// Products one chaining statement takes; its text is the same for every save, so the connection
// compiles it once, and a save of more products runs it again.
constexpr int kChainsPerRun = 8;

// A document's products chained again from the document's place on: each from the latest row
// before that place (or its opening), over its rows from there on in ledger order, the
// document's own rows among them; then the product's average cost is the last row's end cost.
// Every committed chain is whole, so past the document's own rows (old and new, up to the place on
// the latest of their dates, E) the first row whose figures come out as stored ends the walk: every
// row after it is right too. The average cost is then the last row's, as stored, and the last
// purchase cost the newest priced receipt line's, looked for down from the newest row when the
// walk met a receipt line or the document is a receipt.
// The opening is the one the save's first row starts from, PRODUCT2's or nothing: a product
// whose chain a save starts must be chained again by the next save, whatever rows it has.
// The rows from the place on are read in three ranges of the ledger's index (the document's kind
// code from its number, the later kind codes of its date, the later dates), so that a busy day's
// rows before the place are not read at all. The plan names that index: in a database whose index
// statistics date from its empty tables, as a new one's do, the server chose the kind-code or the
// number index and read every sale, or every later number, of the whole ledger for each product
// (1.1 million page fetches for a receipt of five products on 100,000 rows, against 43,000).
// The row before the place is looked for the same way, down from the place: a receipt's walk
// stops at the day's receipt before it instead of passing every sale of the day first. The last
// purchase cost is the newest receipt line's price: the walk meets it when it lies at or after
// the place; a receipt saved or deleted without a priced line from its place on looks for it
// down from the place (the kind code is no key of that walk, so that the server walks the
// product's rows down instead of every receipt row of the ledger).
QString chainSql()
{
    QStringList params{QStringLiteral("DOC_F VARCHAR(2) = ?, DOC_N VARCHAR(20) = ?")};
    QString calls;
    for (int i = 0; i < kChainsPerRun; ++i) {
        params << QStringLiteral("P%1 VARCHAR(20) = ?, D%1 VARCHAR(10) = ?, E%1 VARCHAR(10) = ?").arg(i);
        calls +=
            QStringLiteral("  IF (P%1 IS NOT NULL) THEN EXECUTE PROCEDURE CHAIN(:P%1, :D%1, :E%1, :DOC_F, :DOC_N);\n")
                .arg(i);
    }
    return QString::fromLatin1(R"(EXECUTE BLOCK ({PARAMS})
AS
  DECLARE PROCEDURE CHAIN (P VARCHAR(20), D VARCHAR(10), E VARCHAR(10), DOC_F VARCHAR(2), DOC_N VARCHAR(20))
  AS
    DECLARE KNOWN SMALLINT = 0;
    DECLARE STOPPED SMALLINT = 0;
    DECLARE RD TYPE OF COLUMN PROD_CHGDATA.BILL_DATE;
    DECLARE RF TYPE OF COLUMN PROD_CHGDATA.FLAG_ID;
    DECLARE RN TYPE OF COLUMN PROD_CHGDATA.MASTERBILLID;
    DECLARE FB TYPE OF COLUMN PROD_CHGDATA.FLAG_ID;
    DECLARE DB TYPE OF COLUMN PROD_CHGDATA.BILL_DATE;
    {VARIABLES}
  BEGIN
    -- The greatest kind code and date below the document's, as the save's look-ups bound them.
    FB = DOC_F;
    IF (CHAR_LENGTH(DOC_F) = 2 AND ASCII_VAL(RIGHT(DOC_F, 1)) BETWEEN 34 AND 126) THEN
      FB = LEFT(DOC_F, 1) || ASCII_CHAR(ASCII_VAL(RIGHT(DOC_F, 1)) - 1);
    DB = D;
    IF (CHAR_LENGTH(D) = 10 AND ASCII_VAL(RIGHT(D, 1)) BETWEEN 34 AND 126) THEN
      DB = LEFT(D, 9) || ASCII_CHAR(ASCII_VAL(RIGHT(D, 1)) - 1);
    FOR SELECT FIRST 1 END_QTY, END_COST FROM PROD_CHGDATA
        WHERE PROD_ID = :P AND BILL_DATE = :D AND FLAG_ID = :DOC_F AND MASTERBILLID < :DOC_N
        ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
        INTO :Q, :C DO
      KNOWN = 1;
    IF (KNOWN = 0) THEN
      FOR SELECT FIRST 1 END_QTY, END_COST FROM PROD_CHGDATA
          WHERE PROD_ID = :P AND BILL_DATE = :D AND FLAG_ID < :DOC_F AND FLAG_ID <= :FB
          ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
          INTO :Q, :C DO
        KNOWN = 1;
    IF (KNOWN = 0) THEN
      FOR SELECT FIRST 1 END_QTY, END_COST FROM PROD_CHGDATA
          WHERE PROD_ID = :P AND BILL_DATE < :D AND BILL_DATE <= :DB
          ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
          INTO :Q, :C DO
        KNOWN = 1;
    IF (KNOWN = 0) THEN
    BEGIN
      Q = 0;
      C = 0;
      SELECT FIRST 1 COALESCE(BEFORE_QTY, 0), COALESCE(FIRST_COST, 0) FROM PRODUCT2 WHERE PROD_ID = :P
        INTO :Q, :C;
    END
    A = C * Q;
    FOR SELECT K, RD, RF, RN, {COLUMNS} FROM (
          SELECT {PLACED} FROM PROD_CHGDATA
            WHERE PROD_ID = :P AND BILL_DATE = :D AND FLAG_ID = :DOC_F AND MASTERBILLID >= :DOC_N
            PLAN (PROD_CHGDATA INDEX (IX_PROD_CHGDATA_PREV))
          UNION ALL
          SELECT {PLACED} FROM PROD_CHGDATA WHERE PROD_ID = :P AND BILL_DATE = :D AND FLAG_ID > :DOC_F
            PLAN (PROD_CHGDATA INDEX (IX_PROD_CHGDATA_PREV))
          UNION ALL
          SELECT {PLACED} FROM PROD_CHGDATA WHERE PROD_ID = :P AND BILL_DATE > :D
            PLAN (PROD_CHGDATA INDEX (IX_PROD_CHGDATA_PREV)))
        ORDER BY RD, RF, RN, RK
        INTO :K, :RD, :RF, :RN, {INTO} DO
    BEGIN
      {STEP}
      IF (CHANGED = 0 AND (RD > E OR (RD = E AND (RF > DOC_F OR (RF = DOC_F AND RN > DOC_N))))) THEN
      BEGIN
        STOPPED = 1;
        LEAVE;
      END
    END
    IF (STOPPED = 1) THEN
    BEGIN
      SELECT FIRST 1 END_COST FROM PROD_CHGDATA WHERE PROD_ID = :P
        ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
        INTO :C;
      IF (LP IS NOT NULL OR DOC_F = {RECEIPT}) THEN
        SELECT FIRST 1 NET_PRICE FROM PROD_CHGDATA
          WHERE PROD_ID = :P AND FLAG_ID || '' = {RECEIPT} AND NET_PRICE <> 0
          ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
          INTO :LP;
    END
    ELSE IF (LP IS NULL AND DOC_F = {RECEIPT}) THEN
      SELECT FIRST 1 NET_PRICE FROM PROD_CHGDATA
        WHERE PROD_ID = :P AND BILL_DATE <= :D AND FLAG_ID || '' = {RECEIPT} AND NET_PRICE <> 0
        ORDER BY PROD_ID DESC, BILL_DATE DESC, FLAG_ID DESC, MASTERBILLID DESC, KEYINTIME DESC
        INTO :LP;
    {COSTS};
  END
BEGIN
{CALLS}END)")
        .replace(QLatin1String("{PARAMS}"), params.join(QStringLiteral(", ")))
        .replace(QLatin1String("{VARIABLES}"), QLatin1String(kRowVariables))
        .replace(QLatin1String("{PLACED}"),
                 QStringLiteral("RDB$DB_KEY AS K, BILL_DATE AS RD, FLAG_ID AS RF, MASTERBILLID AS RN, "
                                "KEYINTIME AS RK, %1")
                     .arg(QLatin1String(kRowColumns)))
        .replace(QLatin1String("{COLUMNS}"), QLatin1String(kRowColumns))
        .replace(QLatin1String("{INTO}"), QLatin1String(kRowInto))
        .replace(QLatin1String("{STEP}"),
                 rowStep(QStringLiteral("UPDATE PROD_CHGDATA SET %1 WHERE RDB$DB_KEY = :K").arg(newFigures())))
        .replace(QLatin1String("{CALLS}"), calls)
        .replace(QLatin1String("{COSTS}"), QLatin1String(kProductCosts))
        .replace(QLatin1String("{RECEIPT}"), QLatin1String(kReceipt));
}

// The rows of goods priced in a foreign currency carry the line's amounts at its rate, as the save
// writes them; rows an earlier program wrote in the document's currency are put right here, before
// the walk averages their amounts. Only the rows whose figures differ are written.
struct PricedRows {
    const char* kind;  // FLAG_ID of the rows
    const char* table; // the document's lines
    const char* sign;  // of the incoming quantity and amount
    bool perUnit;      // NET_PRICE prices the entered unit (else it is the line's whole amount)
};
const PricedRows kPricedRows[] = {{"AC", "PURCHASE_DETAIL", "1", true},
                                  {"AE", "PURCHASEBK_DETAIL", "-1", true},
                                  {"AF", "PURCHASEDIS_DETAIL", "-1", false}};

QString pricedRowsSql(const PricedRows& rows, bool oneProduct)
{
    const QString pack =
        rows.perUnit ? QStringLiteral("IIF(COALESCE(PACK_QTY, 0) > 0, PACK_QTY, 1)") : QStringLiteral("1");
    // The figures as the save's ledger row has them: an allowance moves no quantity and takes its
    // whole amount off; goods move their quantity, free goods coming in at no cost.
    const QString figures =
        rows.perUnit ? QStringLiteral("NET_PRICE = :U, NET_AMT = %1 * :U * :Q, COST_AMT = %1 * :U * :Q, "
                                      "IN_COST = IIF(:Q + :G <> 0, :U * :Q / (:Q + :G), 0), IN_AMT = %1 * :U * :Q")
                           .arg(QLatin1String(rows.sign))
                     : QStringLiteral("NET_PRICE = :U, NET_AMT = -:U, COST_AMT = -:U, IN_COST = 0, IN_AMT = -:U");
    const QString differs =
        rows.perUnit
            ? QStringLiteral("NET_PRICE IS DISTINCT FROM :U OR IN_AMT IS DISTINCT FROM %1 * :U * :Q OR "
                             "NET_AMT IS DISTINCT FROM %1 * :U * :Q OR COST_AMT IS DISTINCT FROM %1 * :U * :Q OR "
                             "IN_COST IS DISTINCT FROM IIF(:Q + :G <> 0, :U * :Q / (:Q + :G), 0)")
                  .arg(QLatin1String(rows.sign))
            : QStringLiteral("NET_PRICE IS DISTINCT FROM :U OR IN_AMT IS DISTINCT FROM -:U OR "
                             "NET_AMT IS DISTINCT FROM -:U OR COST_AMT IS DISTINCT FROM -:U OR IN_COST <> 0");
    return QStringLiteral("EXECUTE BLOCK (ONE VARCHAR(20) = ?)\nAS\n"
                          "  DECLARE M TYPE OF COLUMN PROD_CHGDATA.MASTERBILLID;\n"
                          "  DECLARE K TYPE OF COLUMN PROD_CHGDATA.KEYINTIME;\n"
                          "  DECLARE P TYPE OF COLUMN PROD_CHGDATA.PROD_ID;\n"
                          "  DECLARE U DOUBLE PRECISION;\n"
                          "  DECLARE Q DOUBLE PRECISION;\n"
                          "  DECLARE G DOUBLE PRECISION;\n"
                          "BEGIN\n"
                          "  FOR SELECT MASTERBILLID, KEYINTIME, PROD_ID, %1, COALESCE(QTY, 0), COALESCE(GIVE_QTY, 0)\n"
                          "      FROM %2 WHERE %3 <> 1 AND PROD_ID IS NOT NULL %4\n"
                          "      INTO :M, :K, :P, :U, :Q, :G DO\n"
                          "    UPDATE PROD_CHGDATA SET %5\n"
                          "      WHERE MASTERBILLID = :M AND FLAG_ID = '%6' AND KEYINTIME = :K AND PROD_ID = :P\n"
                          "        AND (%7);\n"
                          "END")
        .arg(core::localUnitPriceSql(QStringLiteral("COALESCE(NET_PRICE, 0)"), QStringLiteral("MONEY_RATE"), pack),
             QLatin1String(rows.table), core::localRateSql(QStringLiteral("MONEY_RATE")),
             oneProduct ? QStringLiteral("AND PROD_ID = :ONE") : QString(), figures, QLatin1String(rows.kind), differs);
}

} // namespace

void prepareChain(db::Connection& connection)
{
    connection.kept(chainSql()).prepare();
}

void chainFrom(db::Connection& connection, const QString& flagId, const QString& number,
               const std::map<QString, ChainDates>& dates)
{
    if (dates.empty())
        return;
    db::Query& q = connection.kept(chainSql());
    for (auto it = dates.begin(); it != dates.end();) {
        QVariantList values{flagId, number};
        for (int i = 0; i < kChainsPerRun; ++i) {
            if (it != dates.end()) {
                values << it->first << it->second.from << it->second.to;
                ++it;
            } else {
                values << QVariant() << QVariant() << QVariant();
            }
        }
        q.bindAll(values);
        q.exec();
    }
}

bool recalculateCosts(db::Connection& connection, const QString& prodId, const RunProgress& progress)
{
    const Scope& scope = prodId.isEmpty() ? kAll : kOne;
    db::Transaction transaction(connection);
    connection.exec(QString::fromLatin1(kOpenings).arg(QLatin1String(scope.products)), {prodId});
    for (const PricedRows& rows : kPricedRows)
        connection.exec(pricedRowsSql(rows, !prodId.isEmpty()), {prodId});

    db::Query walk(connection, QString::fromLatin1(kWalk)
                                   .replace(QLatin1String("{VARIABLES}"), QLatin1String(kRowVariables))
                                   .replace(QLatin1String("{COLUMNS}"), QLatin1String(kRowColumns))
                                   .replace(QLatin1String("{INTO}"), QLatin1String(kRowInto))
                                   .replace(QLatin1String("{STEP}"),
                                            rowStep(QStringLiteral(
                                                "INSERT INTO PROD_CHGDATA_RECOST (ROW_KEY, BEFORE_QTY, "
                                                "BEFORE_COST, END_QTY, END_COST) VALUES (:K, :Q, :C, :EQ, :EC)")))
                                   .replace(QLatin1String("{COSTS}"), QLatin1String(kProductCosts))
                                   .replace(QLatin1String("{ROWS}"), QLatin1String(scope.rows))
                                   .replace(QLatin1String("{PLAN}"), QLatin1String(scope.walkPlan))
                                   .replace(QLatin1String("{EVERY}"), QString::number(kStep)));
    db::Query write(connection, QString::fromLatin1(kWrite).arg(QLatin1String(scope.rows), newFigures()).arg(kStep));
    // The walk's rows give the number of ledger rows; each is walked, then passed on the write.
    int rows = 0;
    int total = 1;
    const auto follow = [&](db::Query& block, int base) {
        block.bind(0, prodId);
        block.open();
        while (block.next()) {
            if (block.columnCount() > 1) {
                rows = block.asInteger(1);
                total = std::max(1, 2 * rows);
            }
            if (progress && !progress(std::min(base + block.asInteger(0), total), total))
                return false; // the transaction's scope rolls back: nothing is written
        }
        return true;
    };
    if (!follow(walk, 0) || !follow(write, rows))
        return false;
    transaction.commit();
    if (progress)
        progress(total, total);
    return true;
}

} // namespace document
