#pragma once

#include <QString>
#include <QVariant>
#include <array>

namespace vellumry {

/// A display format, parsed once: numbers as "#,##0.00" with optional ";negative;zero" sections and
/// literal text around the digits; dates and times as "yyyy/MM/dd hh:mm". Empty: the value's own text.
class DisplayFormat {
  public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString& pattern);

    /// The value as the report shows it; NULL gives "".
    QString apply(const QVariant& value) const;
    /// Numbers only (sums), skipping the variant.
    QString number(double value) const;

  private:
    struct Section {
        QString prefix, suffix;
        int minInt = 1, minDec = 0, maxDec = 0;
        bool thousands = false;
        bool empty = false; ///< no digits: the section's text stands alone (e.g. a blank zero)
    };
    static Section parseSection(const QString& s);
    static QString formatSection(const Section& s, double magnitude);

    QString m_pattern;
    bool m_numeric = false;
    std::array<Section, 3> m_sections; // a plain array trips clang-tidy over its implicit copy
    int m_count = 0;
};

} // namespace vellumry
