#include "platform/db/Error.h"

namespace db {

Error::Error(const QString& message, int sqlCode, long gdsCode, const QString& sql)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode), m_gdsCode(gdsCode), m_sql(sql)
{
}

bool Error::connectionLost() const
{
    switch (m_gdsCode) {
    case 335544721: // network_error
    case 335544726: // net_read_err
    case 335544727: // net_write_err
    case 335544741: // lost_db_connection
    case 335544856: // att_shutdown
    case 335544528: // shutdown
    case 335545106: // connection closed
        return true;
    default:
        return false;
    }
}

QString Error::userMessage() const
{
    if (m_inUse)
        return m_message;
    switch (m_gdsCode) {
    case 335544665: // unique_key_violation
    case 335544349: // no_dup
        return QStringLiteral("資料重複, 相同代號的資料已存在, 無法存檔..!");
    case 335544466: // foreign_key
        return QStringLiteral("資料與其他資料關聯 (引用的資料不存在或已被使用), 無法存檔..!");
    case 335544347: // not_valid (NOT NULL)
        return QStringLiteral("必要欄位未輸入, 無法存檔..!");
    case 335544558: // check_constraint
        return QStringLiteral("輸入的資料不符合規則, 無法存檔..!");
    case 335544321: // arith_except, string truncation among them
        return QStringLiteral("輸入的資料太長或數值超出範圍, 無法存檔..!");
    default:
        return QStringLiteral("資料庫回報錯誤, 動作未完成:\n") + m_message;
    }
}

QString Error::inUseMessage()
{
    return QStringLiteral("資料正由其他使用者使用中，請稍候再試一次。");
}

Error Error::fromServer(const QString& serverText, int sqlCode, const QList<long>& gdsCodes, const QString& sql)
{
    const long first = gdsCodes.isEmpty() ? 0 : gdsCodes.first();
    for (const long code : gdsCodes) {
        switch (code) {
        case 335544345: // lock_conflict
        case 335544336: // deadlock
        case 335544451: // update_conflict
        case 335544510: // lock_timeout
        {
            // The server's own words stay below, for whoever looks into it.
            Error e(inUseMessage() + QStringLiteral("\r\n") + serverText, sqlCode, first, sql);
            e.m_inUse = true;
            e.m_changedMeanwhile =
                gdsCodes.contains(335544451L) && !gdsCodes.contains(335544510L) && !gdsCodes.contains(335544345L);
            // The engine's own wording follows a deadlock between page locks, which connections
            // that keep their own page caches meet when they fetch the same pages in turn.
            e.m_pageLockDenied =
                code == 335544336 && gdsCodes.contains(335544382L) && serverText.contains(QLatin1String("lock denied"));
            return e;
        }
        default:
            break;
        }
    }
    return Error(serverText, sqlCode, first, sql);
}

} // namespace db
