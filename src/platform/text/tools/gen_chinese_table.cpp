// Build-time generator: reads OpenCC's character dictionaries in text form ("from<TAB>to1 to2 …")
// and writes the sorted one-to-one tables of ChineseTable.h, first candidate only.
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <map>

static bool readTable(const QString& path, std::map<char32_t, char32_t>& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const int tab = int(line.indexOf('\t'));
        if (tab < 0)
            continue;
        const QList<uint> from = line.left(tab).toUcs4();
        const QList<uint> to = line.mid(tab + 1).section(' ', 0, 0).trimmed().toUcs4();
        if (from.size() != 1 || to.size() != 1 || from[0] == to[0])
            continue;
        // Stay in the same plane so that a converted text keeps its UTF-16 length too.
        if ((from[0] > 0xFFFF) != (to[0] > 0xFFFF))
            continue;
        out[char32_t(from[0])] = char32_t(to[0]);
    }
    return true;
}

static void writeTable(QTextStream& os, const char* name, const std::map<char32_t, char32_t>& table)
{
    os << "const CharPair " << name << "[] = {\n";
    for (const auto& [from, to] : table)
        os << "    {0x" << QString::number(uint(from), 16) << ", 0x" << QString::number(uint(to), 16) << "},\n";
    os << "};\nconst std::size_t " << name << "Size = " << table.size() << ";\n";
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_chinese_table TSCharacters.txt STCharacters.txt out.cpp\n");
        return 2;
    }
    std::map<char32_t, char32_t> ts, st;
    if (!readTable(QString::fromLocal8Bit(argv[1]), ts) || !readTable(QString::fromLocal8Bit(argv[2]), st)) {
        std::fprintf(stderr, "gen_chinese_table: cannot read the dictionaries\n");
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream os(&out);
    os << "// Generated from OpenCC's character dictionaries; do not edit.\n"
          "#include \"platform/text/ChineseTable.h\"\n\nnamespace platform {\n\n";
    writeTable(os, "kTraditionalToSimplified", ts);
    os << "\n";
    writeTable(os, "kSimplifiedToTraditional", st);
    os << "\n} // namespace platform\n";
    return 0;
}
