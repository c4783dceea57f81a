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

} // namespace platform
