#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
class StatementCache;
} // namespace db

namespace core {

/// Shows a stored right value that is neither 0 nor 1 ("輸入異常..!"); the data module points it at
/// the message box.
using RightsWarning = std::function<void(const QString& message)>;

/// 1 grants, 0 denies; anything else warns "輸入異常..!" and denies.
bool PowerFlagToBool(int flag, const RightsWarning& warn);

/// Whether a role holds a right (S_BROWSE, S_INSERT, S_EDIT, S_DELETE, S_PRINT, S_EXPORT, S_AGREE)
/// on a menu item. An item number that is empty or not all digits (a caption without "<") and
/// a role without a row for the item give no right.
bool GetOrgPowerState(db::Connection& connection, const QString& role, const QString& itemNo, const QString& right,
                      const RightsWarning& warn = {});
/// The same through statements a form keeps prepared: its toolbar asks at every step.
bool GetOrgPowerState(db::StatementCache& statements, const QString& role, const QString& itemNo, const QString& right,
                      const RightsWarning& warn = {});

/// The administrator: the employee "SA" (any case) or a member of the administrators' role "ADMIN".
bool isAdministrator(const QString& userId, const QString& roleId);

/// The menu item that opens a window class ("FormParam"), from SYS_MENU; empty when none does.
QString windowItemNumber(db::Connection& connection, const QString& winFormName);

/// Whether SYS_MENU opens the window ("FormCustSale") from the item: only then do the item's
/// rights apply to it. A caption naming another item must not lend that item's rights.
bool windowOpensItem(db::Connection& connection, const QString& winFormName, const QString& itemNo);

/// The same for a report item (S_PREVIEW, S_PRINT, S_EXPORT, S_EDIT).
bool GetOrgPowerReportState(db::Connection& connection, const QString& role, const QString& itemNo,
                            const QString& right, const RightsWarning& warn = {});

} // namespace core
