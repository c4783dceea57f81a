/*
 * Keeps a grid's column layout in an ini file and lays it over the design layout when read back.
 * Sections are numbered from 0 in display order, and the numbering itself carries the order.
 * Saving wipes the old sections first, reading stops at the first missing number, and merging
 * matches columns by field name.
 */
#include "platform/widgets/GridLayout.h"

#include "platform/os/IniFile.h"

#include <QFile>

namespace widgets {

namespace {
QString sectionName(const GridLayoutFile& file, int n)
{
    return file.prefix + QStringLiteral("Column%1").arg(n);
}

bool ownsSection(const GridLayoutFile& file, const QString& section)
{
    // With prefix "Cust", "CustColumn3" belongs to this layout but "CustColumnX" does not, since
    // the rest must parse as a number. Other sections of a shared file stay untouched.
    const QString head = file.prefix + QStringLiteral("Column");
    if (!section.startsWith(head, Qt::CaseInsensitive))
        return false;
    bool ok = false;
    section.mid(head.size()).toInt(&ok);
    return ok;
}
} // namespace

void resetGridLayout(const GridLayoutFile& file)
{
    if (file.prefix.isEmpty()) {
        QFile::remove(file.path);
        return;
    }
    os::IniFile ini(file.path);
    const QStringList sections = ini.sections();
    for (const QString& s : sections)
        if (ownsSection(file, s))
            ini.eraseSection(s);
}

void saveGridLayout(const GridLayoutFile& file, const std::vector<ColumnLayout>& columns)
{
    // Without this, saving three columns over five would leave Column3 and Column4 behind, and
    // reading would bring them back.
    resetGridLayout(file);
    os::IniFile ini(file.path);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString s = sectionName(file, int(i));
        ini.writeString(s, QStringLiteral("Field"), columns[i].field);
        ini.writeString(s, QStringLiteral("Title"), columns[i].title);
        ini.writeInt(s, QStringLiteral("Width"), columns[i].width);
        ini.writeBool(s, QStringLiteral("Visible"), columns[i].visible);
    }
}

std::vector<ColumnLayout> readGridLayout(const GridLayoutFile& file)
{
    std::vector<ColumnLayout> out;
    const os::IniFile ini(file.path);
    for (int i = 0;; ++i) {
        const QString s = sectionName(file, i);
        if (!ini.sectionExists(s))
            break;
        ColumnLayout c;
        c.field = ini.readString(s, QStringLiteral("Field"));
        c.title = ini.readString(s, QStringLiteral("Title"));
        c.width = ini.readInt(s, QStringLiteral("Width"), 64);
        c.visible = ini.readBool(s, QStringLiteral("Visible"), true);
        // A section without a field name is skipped, but the count goes on to the next number.
        if (!c.field.isEmpty())
            out.push_back(c);
    }
    return out;
}

std::vector<ColumnLayout> mergeGridLayout(const std::vector<ColumnLayout>& design,
                                          const std::vector<ColumnLayout>& saved)
{
    std::vector<ColumnLayout> out;
    std::vector<bool> used(design.size(), false);
    // Takes the first design column not yet used, so two columns on the same field pair up one by
    // one instead of both matching the first.
    auto find = [&](const QString& field) -> int {
        for (size_t i = 0; i < design.size(); ++i)
            if (!used[i] && design[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    for (const ColumnLayout& s : saved) {
        const int i = find(s.field);
        if (i < 0)
            continue; // the field is gone since the save
        used[size_t(i)] = true;
        ColumnLayout c = s;
        // Matching ignores case, so the design's spelling of the name is restored here.
        c.field = design[size_t(i)].field;
        if (c.title.isEmpty())
            c.title = design[size_t(i)].title;
        out.push_back(c);
    }
    for (size_t i = 0; i < design.size(); ++i)
        if (!used[i])
            out.push_back(design[i]);
    return out;
}

} // namespace widgets
