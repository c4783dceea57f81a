#include "masterdata/HomeLists.h"

#include "core/upgrade/Indexes.h"

namespace masterdata {

QString openOrdersSql()
{
    return QStringLiteral("SELECT M.MASTERBILLID, M.CUST_CORP_NAME FROM CUSTORDER_MASTER M "
                          "WHERE NOT EXISTS (SELECT 1 FROM CUSTSALE_MASTER S WHERE S.SOURCE_ID = M.MASTERBILLID) "
                          "ORDER BY M.MASTERBILLID");
}

QString openWorkOrdersSql()
{
    return QStringLiteral("SELECT A.MASTERBILLID, (SELECT CORP_NAME FROM CUSTOMER WHERE CORP_ID = A.CUST_CORP_ID) "
                          "AS CORP_NAME, A.V_OBJECT_NAME FROM CUSTWORKORDER_DETAIL A "
                          "WHERE NOT EXISTS (SELECT 1 FROM CUSTSALE_DETAIL S WHERE S.PD_SERNO = A.PD_SERNO) "
                          "ORDER BY A.MASTERBILLID DESC");
}

QString lowStockSql()
{
    // Through the products' shortage index: walked in code order with a test on each row, a catalogue
    // with hardly a product short would be read from end to end at every start.
    return QStringLiteral("SELECT FIRST 100 PROD_ID, (SELECT PROD_NAME FROM PRODUCT WHERE PROD_ID = PRODUCT2.PROD_ID) "
                          "AS PROD_NAME FROM PRODUCT2 WHERE %1 >= '' ORDER BY %1")
        .arg(core::shortOfStockCode());
}

QString toDoSql()
{
    return QStringLiteral(
        "SELECT DO_DATE, CORP_ID, (SELECT CORP_NAME FROM CUSTOMER WHERE CORP_ID = CUSTOMER_DO.CORP_ID) "
        "AS CORP_NAME, DO_REMARK FROM CUSTOMER_DO WHERE DO_DATE BETWEEN :D_FROM AND :D_TO "
        "ORDER BY DO_DATE");
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace masterdata
