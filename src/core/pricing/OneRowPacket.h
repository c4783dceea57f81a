#pragma once
// Stand-in until the client data set writes its own packets: the XML data packet of a data set
// holding exactly one inserted row. Swap for the data set's writer once that exists.

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace pricing::packet {

struct Field {
    const char* name;
    bool text;  ///< text of `width` characters, otherwise a double
    int width;
};

/// Null, text or number, in the order of the fields.
using Value = std::variant<std::monostate, QString, double>;

inline Value value(const std::optional<QString>& v) { return v ? Value(*v) : Value(); }
inline Value value(const std::optional<double>& v) { return v ? Value(*v) : Value(); }

/// Cuts text to at most `width` characters without splitting a character.
QString cut(const QString& text, int width);

/// The one-row packet; text values longer than their field are cut to it.
QString oneRow(const std::vector<Field>& fields, const std::vector<Value>& values);

} // namespace pricing::packet
