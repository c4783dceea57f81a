#include "core/document/CostRecalculation.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace document {

namespace {

// Ledger rows walked, or passed on the write, between two reports of progress.
constexpr int kStep = 8192;

// The kinds whose rows bring goods in and average what they bring.
const char* const kIncoming = "'EA', 'AC', 'AE', 'AF', 'AI', 'AJ'";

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

// The walk: the ledger in ledger order, a document's rows in the order its lines were saved, each
// product from its opening. It writes nothing to the ledger; the new figures of the rows that
// change go to the transaction's scratch table. Rows of a code with no product are left alone.
// IS DISTINCT FROM compares NULLs as values. A row comes out first, then every kStep rows walked
// and at the end, each with the number of rows.
const char* const kWalk = R"(EXECUTE BLOCK (ONE VARCHAR(20) = ?)
RETURNS (DONE INTEGER, TOTAL INTEGER)
AS
  DECLARE P VARCHAR(20);
  DECLARE R VARCHAR(20);
  DECLARE KNOWN SMALLINT = 0;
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
BEGIN
  DONE = 0;
  SELECT COUNT(*) FROM PROD_CHGDATA %1 INTO :TOTAL;
  SUSPEND;
  FOR SELECT RDB$DB_KEY, PROD_ID, FLAG_ID, IN_QTY, IN_AMT, OUT_QTY, CHG_QTY, BEFORE_QTY, BEFORE_AMT, BEFORE_COST,
             END_QTY, END_COST, END_AMT, OUT_COST, OUT_AMT, CHG_COST, CHG_AMT
      FROM PROD_CHGDATA %1 %2 ORDER BY PROD_ID, BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME
      INTO :K, :R, :F, :IQ, :IA, :OQ, :CQ, :SBQ, :SBA, :SBC, :SEQ, :SEC, :SEA, :SOC, :SOA, :SGC, :SGA DO
  BEGIN
    IF (R IS DISTINCT FROM P) THEN
    BEGIN
      IF (KNOWN = 1) THEN
        UPDATE PRODUCT2 SET AVG_COST = :C WHERE PROD_ID = :P AND AVG_COST IS DISTINCT FROM :C;
      P = R;
      KNOWN = 0;
      FOR SELECT FIRST 1 COALESCE(P2.BEFORE_QTY, 0), COALESCE(P2.FIRST_COST, 0)
          FROM PRODUCT P1 LEFT JOIN PRODUCT2 P2 ON P2.PROD_ID = P1.PROD_ID WHERE P1.PROD_ID = :P
          INTO :Q, :C DO
        KNOWN = 1;
      A = C * Q;
    END
    IF (KNOWN = 1) THEN
    BEGIN
      EQ = Q + COALESCE(IQ, 0) - COALESCE(OQ, 0) + COALESCE(CQ, 0);
      IF (F IN (%3)) THEN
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
        OC = C;
        OA = C * OQ;
        GC = C;
        GA = C * CQ;
      END
      IF (SBQ IS DISTINCT FROM Q OR SBA IS DISTINCT FROM A OR SBC IS DISTINCT FROM C OR SEQ IS DISTINCT FROM EQ
          OR SEC IS DISTINCT FROM EC OR SEA IS DISTINCT FROM EC * EQ OR SOC IS DISTINCT FROM OC
          OR SOA IS DISTINCT FROM OA OR SGC IS DISTINCT FROM GC OR SGA IS DISTINCT FROM GA) THEN
        INSERT INTO PROD_CHGDATA_RECOST (ROW_KEY, BEFORE_QTY, BEFORE_COST, END_QTY, END_COST)
          VALUES (:K, :Q, :C, :EQ, :EC);
      Q = EQ;
      C = EC;
      A = EC * EQ;
    END
    DONE = DONE + 1;
    IF (MOD(DONE, %4) = 0) THEN
      SUSPEND;
  END
  IF (KNOWN = 1) THEN
    UPDATE PRODUCT2 SET AVG_COST = :C WHERE PROD_ID = :P AND AVG_COST IS DISTINCT FROM :C;
  SUSPEND;
END)";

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

const char* const kNewFigures =
    "BEFORE_QTY = :Q, BEFORE_AMT = :C * :Q, BEFORE_COST = :C, END_QTY = :EQ, END_COST = :EC, END_AMT = :EC * :EQ, "
    "OUT_COST = IIF(FLAG_ID IN (%1), OUT_COST, :C), OUT_AMT = IIF(FLAG_ID IN (%1), OUT_AMT, :C * OUT_QTY), "
    "CHG_COST = IIF(FLAG_ID IN (%1), CHG_COST, :C), CHG_AMT = IIF(FLAG_ID IN (%1), CHG_AMT, :C * CHG_QTY)";

} // namespace

bool recalculateCosts(db::Connection& connection, const QString& prodId, const RunProgress& progress)
{
    const Scope& scope = prodId.isEmpty() ? kAll : kOne;
    const QString incoming = QString::fromLatin1(kIncoming);
    db::Transaction transaction(connection);
    connection.exec(QString::fromLatin1(kOpenings).arg(QLatin1String(scope.products)), {prodId});

    db::Query walk(
        connection,
        QString::fromLatin1(kWalk).arg(QLatin1String(scope.rows), QLatin1String(scope.walkPlan), incoming).arg(kStep));
    db::Query write(connection, QString::fromLatin1(kWrite)
                                    .arg(QLatin1String(scope.rows), QString::fromLatin1(kNewFigures).arg(incoming))
                                    .arg(kStep));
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
