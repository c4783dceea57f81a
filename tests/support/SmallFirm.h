#pragma once

#include "core/Globals.h"
#include "support/ProgramSession.h"

#include <QString>
#include <tuple>

namespace testsupport {

/// A small firm's first day: a store, the currency, a customer, five products, and the settings of a
/// clerk of it logged in.
inline void seedASmallFirm(ProgramSession& session)
{
    session.exec(QStringLiteral("DELETE FROM STOCK_ITEM"));
    session.exec(QStringLiteral("INSERT INTO STOCK_ITEM (STOCK_ID, STOCK_NAME) VALUES ('A1', '總倉')"));
    session.exec(QStringLiteral("DELETE FROM MONEY_ITEM"));
    session.exec(
        QStringLiteral("INSERT INTO MONEY_ITEM (MONEY_ID, MONEY_NAME, MONEY_RATE) VALUES ('NTD', '新台幣', 1)"));
    session.exec(QStringLiteral("INSERT INTO CUSTOMER (CORP_ID, CORP_NAME, CORP_SNAME, TAX_FLAG) "
                                "VALUES ('C001', '大同五金行', '大同', '0')"));
    const std::tuple<const char*, const char*, const char*, double> products[] = {
        {"P001", "4710000000011", "螺絲起子", 100},
        {"P002", "4710000000028", "尖嘴鉗", 250},
        {"P003", "4710000000035", "捲尺", 120},
        {"P004", "4710000000042", "鐵鎚", 300},
        {"P005", "4710000000059", "扳手", 180}};
    for (const auto& [id, barcode, name, price] : products) {
        session.exec(QStringLiteral("INSERT INTO PRODUCT (PROD_ID, PROD_BARCODE, PROD_NAME, STK_QTY_YN, UNIT_ID, "
                                    "SALE_PRICE, MONEY_ID, TAX_KIND) VALUES (?, ?, ?, 'Y', '支', ?, 'NTD', 'Y')"),
                     {QString::fromLatin1(id), QString::fromLatin1(barcode), QString::fromUtf8(name), price});
        session.exec(QStringLiteral("INSERT INTO PRODUCT2 (PROD_ID, FIRST_COST, STD_COST, LAST_COST, AVG_COST, "
                                    "NOW_QTY) VALUES (?, 60, 60, 60, 60, 100)"),
                     {QString::fromLatin1(id)});
    }
    core::iLoginSeek_cost = 1;
    core::sMain_stockid = QStringLiteral("A1");
    core::sSal_money_id = QStringLiteral("NTD");
    core::fSal_tax = 0.05;
}

/// A saved document's lines as "product=quantity", by product then quantity: what a clerk typed,
/// as the database holds it. `detail` is the document's line table.
inline QString savedLines(ProgramSession& session, const char* detail, const QString& number)
{
    return session
        .scalar(QStringLiteral("SELECT LIST(TEMPPRODID || '=' || CAST(V_QTY AS INTEGER)) FROM (SELECT TEMPPRODID, "
                               "V_QTY FROM %1 WHERE MASTERBILLID = ? ORDER BY TEMPPRODID, V_QTY)")
                    .arg(QLatin1String(detail)),
                {number})
        .toString();
}

} // namespace testsupport
