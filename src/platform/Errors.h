#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

/// A refusal that has already told the user why; callers stop quietly.
class SilentAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

/// Data-set, file, conversion and library errors, worded as the platform worded them.
class Error : public std::runtime_error {
  public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

/// The messages a user meets when typed input does not fit a field, each naming the field's label.
inline QString requiredMessage(const QString& label)
{
    return QStringLiteral("「%1」必須輸入資料..!").arg(label);
}
inline QString tooLongMessage(const QString& label, int limit)
{
    return QStringLiteral("「%1」的內容太長, 最多 %2 個字..!").arg(label).arg(limit);
}
/// `kind` is what the text should have been: "整數", "數值", "日期", ...
inline QString notValidMessage(const QString& label, const QString& text, const QString& kind)
{
    return QStringLiteral("「%1」輸入的「%2」不是有效的%3..!").arg(label, text, kind);
}
inline QString readOnlyMessage(const QString& label)
{
    return QStringLiteral("「%1」不可修改..!").arg(label);
}

} // namespace platform
