/*
 * Keeps an ini file in memory as a list of lines, each classed as section header, key or other.
 * Lookups scan that list by index: findSection gives the header, sectionEnd the end of its block
 * and findKey a line within it. Changes edit the list and then call save, which rewrites the whole
 * file. A line whose text is still filled is written back as read; one with empty text is composed
 * from its name and value. The constructor is the only place that reads the disk, so later outside
 * edits go unseen and are overwritten by the next save.
 */
#include "platform/os/IniFile.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace os {

IniFile::IniFile(const QString& path) : m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // One CRLF anywhere selects CRLF for each line written by save.
    m_crlf = data.contains("\r\n");
    const QString text = QString::fromUtf8(data);
    QStringList lines = text.split('\n');
    // save ends each line with a line end, so keeping the empty piece after the last one would add
    // a blank line on every write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.startsWith('[') && t.endsWith(']')) {
            // The text keeps the original spacing for save, while the name is trimmed for lookups:
            // "[ Main ]" is found as Main.
            m_lines.push_back({Line::Section, line, t.mid(1, t.size() - 2).trimmed(), {}});
        } else if (const int eq = line.indexOf('='); eq > 0 && !t.startsWith(';')) {
            // Only the first equals sign splits: "a = b=c" gives the name a and the value "b=c". A
            // line starting with "=" has no name and is kept as Other.
            m_lines.push_back({Line::Key, line, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        } else {
            m_lines.push_back({Line::Other, line, {}, {}});
        }
    }
}

// Returns the index of the header or -1. When a name occurs twice the first one wins, so keys
// under the second header are not reached.
int IniFile::findSection(const QString& section) const
{
    const QString s = section.trimmed();
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (m_lines[i].kind == Line::Section && m_lines[i].name.compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns the index just past the section's last line, which is the next header or the size of the
// list.
int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < int(m_lines.size()) && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Accepts -1 as the section, so the result of findSection can be passed straight in and a missing
// section reads as a missing key.
int IniFile::findKey(int sectionLine, const QString& key) const
{
    if (sectionLine < 0)
        return -1;
    const QString k = key.trimmed();
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && m_lines[i].name.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int i = findKey(findSection(section), key);
    return i < 0 ? def : m_lines[i].value;
}

int IniFile::readInt(const QString& section, const QString& key, int def) const
{
    const QString v = readString(section, key);
    bool ok = false;
    int n = 0;
    // The prefix is cut off before parsing, so "0x1F" gives 31. A value beyond the range of int
    // fails the conversion and yields the default.
    if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // The default travels as 1 or 0, so words such as "true" are no numbers and yield it as well.
    return readInt(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    int s = findSection(section);
    if (s < 0) {
        // Puts a blank line before a new section unless the list is empty or already ends with
        // one.
        if (!m_lines.empty() && !(m_lines.back().kind == Line::Other && m_lines.back().text.trimmed().isEmpty()))
            m_lines.push_back({Line::Other, {}, {}, {}});
        m_lines.push_back({Line::Section, {}, section.trimmed(), {}});
        s = int(m_lines.size()) - 1;
    }
    if (const int k = findKey(s, key); k >= 0) {
        m_lines[k].value = value;
        // Empty text makes save compose the line anew: "Port = 80" set to 81 becomes "Port=81",
        // with the name spelled as in the file.
        m_lines[k].text.clear();
    } else {
        // After the section's last key, so blank lines that separate sections stay between them.
        int at = s + 1;
        // With the header at index 4, keys at 5 and 6 and a blank line at 7, at ends as 7. A
        // section without keys gives 5, right below its header.
        for (int i = s + 1; i < sectionEnd(s); ++i)
            if (m_lines[i].kind == Line::Key)
                at = i + 1;
        m_lines.insert(m_lines.begin() + at, Line{Line::Key, {}, key.trimmed(), value});
    }
    save();
}

void IniFile::writeInt(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : m_lines)
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    for (int i = s + 1; i < sectionEnd(s); ++i)
        if (m_lines[i].kind == Line::Key)
            out << m_lines[i].name;
    return out;
}

void IniFile::eraseSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return;
    // Comments and blank lines up to the next header go too, since they belong to the same block.
    m_lines.erase(m_lines.begin() + s, m_lines.begin() + sectionEnd(s));
    save();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int k = findKey(findSection(section), key);
    if (k < 0)
        return;
    m_lines.erase(m_lines.begin() + k);
    save();
}

// The path and the line end style stay, so a later write creates the file again. False also when
// there was no file to remove.
bool IniFile::deleteFile()
{
    m_lines.clear();
    return QFile::remove(m_path);
}

void IniFile::save()
{
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out;
    for (const Line& l : m_lines) {
        switch (l.kind) {
        case Line::Section:
            out += l.text.isEmpty() ? '[' + l.name + ']' : l.text;
            break;
        case Line::Key:
            out += l.text.isEmpty() ? l.name + '=' + l.value : l.text;
            break;
        case Line::Other:
            out += l.text;
            break;
        }
        out += eol;
    }
    // The result is not tested here because a folder that could not be made lets the open below
    // fail, which throws.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile replaces the target only at commit, so a failed write leaves the old file whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out.toUtf8()) < 0 || !f.commit())
        throw platform::Error(QStringLiteral("Unable to write to ") + m_path);
}

} // namespace os
