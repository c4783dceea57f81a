#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Texts that several forms show word for word, named once so that they stay the same everywhere.
namespace ui::text {

/// Asked before the form's current record is deleted.
inline constexpr const char* removeRecord = "確定刪除該筆資料  ?";
/// Asked before a line of a record's list is removed.
inline constexpr const char* removeLine = "確定刪除該筆資料?";
/// Asked before a finance document is deleted.
inline constexpr const char* removeDocument = "確定刪除該筆資料.  Exit now?";

/// Captions of the audit columns every table has: when, by whom and from which address a record
/// was last changed (CHG_DATETIME, CHG_USER, CHG_HOST) and created (CR_DATETIME, CR_USER, CR_HOST).
inline constexpr const char* changedAt = "異動時間";
inline constexpr const char* changedBy = "異動人員";
inline constexpr const char* changedFrom = "異動IP";
inline constexpr const char* createdAt = "建檔時間";
inline constexpr const char* createdBy = "建檔人員";
inline constexpr const char* createdFrom = "建檔IP";

/// The audit columns with their captions, in the order the tables keep them.
inline constexpr const char* auditColumns[][2] = {{"CHG_DATETIME", changedAt}, {"CHG_USER", changedBy},
                                                  {"CHG_HOST", changedFrom},   {"CR_DATETIME", createdAt},
                                                  {"CR_USER", createdBy},      {"CR_HOST", createdFrom}};

/// Appends the audit columns with their captions to a table's columns and captions.
inline void appendAuditColumns(QList<QPair<QString, QString>>& columns)
{
    for (const auto& [field, caption] : auditColumns)
        columns.append({QString::fromLatin1(field), QString::fromUtf8(caption)});
}

} // namespace ui::text
