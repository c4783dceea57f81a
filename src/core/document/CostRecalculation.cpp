#include "core/document/CostRecalculation.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

namespace document {

namespace {

// Products per committed batch: large enough that the server's walk dominates, small enough that
// a stop answers within a moment.
constexpr int kBatch = 200;

// One pass per product over its ledger rows in ledger order, a document's rows in the order its
// lines were saved; a row is written only when one of its figures changes. IS DISTINCT FROM
// compares NULLs as values.
const char* const kWalk = R"(EXECUTE BLOCK (FROM_ID VARCHAR(20) = ?, TO_ID VARCHAR(20) = ?)
AS
  DECLARE P VARCHAR(20);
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
  FOR SELECT PROD_ID FROM PRODUCT WHERE PROD_ID BETWEEN :FROM_ID AND :TO_ID ORDER BY PROD_ID INTO :P DO
  BEGIN
    UPDATE PRODUCT2 SET BEFORE_QTY = (SELECT COALESCE(SUM(BEFORE_QTY), 0) FROM STORE_QTY WHERE PROD_ID = :P)
      WHERE PROD_ID = :P;
    Q = 0;
    C = 0;
    SELECT FIRST 1 COALESCE(BEFORE_QTY, 0), COALESCE(FIRST_COST, 0) FROM PRODUCT2 WHERE PROD_ID = :P INTO :Q, :C;
    A = C * Q;
    FOR SELECT RDB$DB_KEY, FLAG_ID, IN_QTY, IN_AMT, OUT_QTY, CHG_QTY, BEFORE_QTY, BEFORE_AMT, BEFORE_COST,
               END_QTY, END_COST, END_AMT, OUT_COST, OUT_AMT, CHG_COST, CHG_AMT
        FROM PROD_CHGDATA WHERE PROD_ID = :P ORDER BY BILL_DATE, FLAG_ID, MASTERBILLID, KEYINTIME
        INTO :K, :F, :IQ, :IA, :OQ, :CQ, :SBQ, :SBA, :SBC, :SEQ, :SEC, :SEA, :SOC, :SOA, :SGC, :SGA DO
    BEGIN
      EQ = Q + COALESCE(IQ, 0) - COALESCE(OQ, 0) + COALESCE(CQ, 0);
      IF (F IN ('EA', 'AC', 'AE', 'AF', 'AI', 'AJ')) THEN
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
        UPDATE PROD_CHGDATA SET BEFORE_QTY = :Q, BEFORE_AMT = :A, BEFORE_COST = :C, END_QTY = :EQ,
            END_COST = :EC, END_AMT = :EC * :EQ, OUT_COST = :OC, OUT_AMT = :OA, CHG_COST = :GC, CHG_AMT = :GA
          WHERE RDB$DB_KEY = :K;
      Q = EQ;
      C = EC;
      A = EC * EQ;
    END
    UPDATE PRODUCT2 SET AVG_COST = :C WHERE PROD_ID = :P;
  END
END)";

} // namespace

bool recalculateCosts(db::Connection& connection, const QString& prodId, const RunProgress& progress)
{
    db::Query walk(connection, QString::fromLatin1(kWalk));
    return runByProductBatches(connection, prodId, kBatch, progress, [&](const QString& first, const QString& last) {
        walk.bind(0, first);
        walk.bind(1, last);
        walk.exec();
    });
}

} // namespace document
