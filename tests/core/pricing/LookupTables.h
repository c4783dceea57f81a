#pragma once
// Two tables the look-ups read are created by the schema upgrade, not by the base schema; the
// test and benchmark databases get them here (with the upgrade's columns that matter and its
// indexes) until the fixture database is upgraded.

#include "platform/db/Connection.h"

namespace pricingtest {

inline void ensureLookupTables(db::Connection& c)
{
    if (!c.tableExists(QStringLiteral("CUSTOMER_PDCLASS_DIS"))) {
        c.exec(QStringLiteral("CREATE TABLE CUSTOMER_PDCLASS_DIS (CUST_CORP_ID VARCHAR(20) NOT NULL,"
                              " PD_CLASSID VARCHAR(10) NOT NULL, PD_CLASSNAME VARCHAR(50), PER_DIS DOUBLE PRECISION,"
                              " PER_PROFIT DOUBLE PRECISION, REMARK VARCHAR(100))"));
        c.exec(QStringLiteral("CREATE INDEX IX_CUST_PDCLASS_0 ON CUSTOMER_PDCLASS_DIS (CUST_CORP_ID, PD_CLASSID)"));
    }
    if (!c.tableExists(QStringLiteral("PSALE_DETAIL"))) {
        c.exec(QStringLiteral("CREATE TABLE PSALE_DETAIL (MASTERBILLID VARCHAR(20), KEYINTIME VARCHAR(20),"
                              " TEMPPRODID VARCHAR(20), V_NAME VARCHAR(50), PSALE_PRICE DOUBLE PRECISION,"
                              " PROD_ID VARCHAR(20), INI_DATE VARCHAR(10), END_DATE VARCHAR(10),"
                              " STOP_SALE VARCHAR(1), U_DIS DOUBLE PRECISION)"));
        c.exec(QStringLiteral("CREATE INDEX IX_PSALE_DETAIL2 ON PSALE_DETAIL (TEMPPRODID, STOP_SALE)"));
        c.exec(QStringLiteral("CREATE INDEX IX_PSALE_DETAIL6 ON PSALE_DETAIL (TEMPPRODID, INI_DATE, END_DATE)"));
    }
}

} // namespace pricingtest
