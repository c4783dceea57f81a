#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace os {

/// A small ini file reader and writer that keeps the file as written: sections and keys stay in
/// their order, comments and unknown lines survive, names compare case-insensitively and values
/// are UTF-8. Each write goes to disk at once. QSettings is not used because it is case-sensitive
/// on Linux, escapes non-ASCII keys and reorders the file.
class IniFile {
  public:
    /// Reads the file if it exists; a missing or unreadable file reads as empty.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }

    /// The value, trimmed, or the default when the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    /// The value as a decimal or 0x-hex integer; a missing key or a non-number gives the default.
    int readInt(const QString& section, const QString& key, int def = 0) const;
    /// A non-zero integer is true; a missing key or a non-number gives the default.
    bool readBool(const QString& section, const QString& key, bool def = false) const;

    /// Writes one key, creating the file and the section when missing; other lines keep their places.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    /// Section names in file order.
    QStringList sections() const;
    /// Key names of a section in file order.
    QStringList keys(const QString& section) const;
    /// Removes a section with all its keys.
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    /// Removes the file from disk and forgets its content.
    bool deleteFile();

  private:
    struct Line {
        enum Kind { Section, Key, Other } kind;
        QString text; // the line as read, for Other lines
        QString name; // section or key name
        QString value;
    };
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;
    void save();

    QString m_path;
    std::vector<Line> m_lines;
    bool m_crlf = false;
};

} // namespace os
