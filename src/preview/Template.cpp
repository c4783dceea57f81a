/*
 * Turns a report template between its JSON text and the Template structure, and reads and writes
 * it as a file. Reading goes through Parser, whose parse() fills page, default font, bands and
 * items in that order and throws platform::Error at the first value it rejects, so a caller gets a
 * complete Template or none. Writing goes through templateToJson(), which leaves out many optional
 * values that parse() fills in again by default. Both directions share the name tables below,
 * which are indexed by the enum values of Band::Kind and Item::Kind.
 */
#include "preview/Template.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vellumry {

namespace {

// Sizes are upright and in millimetres: Letter, 8.5 x 11 in, becomes 8.5 * 25.4 = 215.9 by 279.4.
// Landscape is kept as a separate flag in the page setup, so no entry is needed for a turned
// sheet.
struct Paper {
    const char* name;
    double width, height;
};
// Continuous forms (9.5 x 11 in) are still what many shops print statements on.
constexpr Paper papers[] = {{"A4", 210, 297},        {"A3", 297, 420},         {"A5", 148, 210},
                            {"B4", 257, 364},        {"B5", 182, 257},         {"Letter", 215.9, 279.4},
                            {"Legal", 215.9, 355.6}, {"Fanfold", 241.3, 279.4}};

// The position in the table is the value of Band::Kind: parse() casts the index found here to the
// enum and bandKindName() indexes with it. A new kind must take the same place here, in the enum
// and in the captions of bandCaption().
const char* const bandNames[] = {"title",  "pageHeader",  "columnHeader", "groupHeader",
                                 "detail", "groupFooter", "summary",      "pageFooter"};
// Tied to Item::Kind by position in the same way. The strings are also what saved templates
// contain, so renaming one makes existing files fail to load.
const char* const itemNames[] = {"text", "field", "sum", "count", "system", "line", "box", "image", "barcode"};

// Holds the text and its source name together so that any check, however deep, can report where
// the template is wrong. Each check ends in fail() or failAt(), which throw, so code after a check
// may rely on it having passed.
class Parser {
  public:
    Parser(const QByteArray& text, const QString& source) : m_text(text), m_source(source) {}

    [[noreturn]] void fail(const QString& what, const QString& near = {}) const
    {
        int line = 0;
        if (!near.isEmpty()) {
            const int at = m_text.indexOf(near.toUtf8());
            if (at >= 0)
                line = m_text.left(at).count('\n') + 1;
        }
        throw platform::Error(line > 0 ? QStringLiteral("%1 第 %2 行：%3").arg(m_source).arg(line).arg(what)
                                       : QStringLiteral("%1：%2").arg(m_source, what));
    }
    // For syntax errors, where the JSON parser gives a byte offset. Counting is done on the raw
    // bytes for that reason, not on a decoded string.
    [[noreturn]] void failAt(int offset, const QString& what) const
    {
        const int line = m_text.left(offset).count('\n') + 1;
        throw platform::Error(QStringLiteral("%1 第 %2 行：%3").arg(m_source).arg(line).arg(what));
    }

    // Each key that is missing or of the wrong type keeps the value from base, so {"bold": true}
    // over a 10-point base gives the same family at size 10 in bold. A missing font object gives
    // base unchanged. The size must be above 0 and at most 200, and an inherited size is checked
    // too.
    FontSpec font(const QJsonValue& v, const FontSpec& base) const
    {
        FontSpec f = base;
        const QJsonObject o = v.toObject();
        f.family = o.value("family").toString(f.family);
        f.size = o.value("size").toDouble(f.size);
        f.bold = o.value("bold").toBool(f.bold);
        f.italic = o.value("italic").toBool(f.italic);
        if (f.size <= 0 || f.size > 200)
            fail(QStringLiteral("字型大小不正確"), QStringLiteral("\"size\""));
        return f;
    }

    // The result has one horizontal and one vertical flag; without the keys it is left and middle.
    // templateToJson() omits exactly that pair, so the defaults in both places must change
    // together.
    Qt::Alignment alignment(const QJsonObject& o) const
    {
        Qt::Alignment a;
        const QString h = o.value("align").toString("left");
        if (h == "left")
            a = Qt::AlignLeft;
        else if (h == "center")
            a = Qt::AlignHCenter;
        else if (h == "right")
            a = Qt::AlignRight;
        else
            fail(QStringLiteral("不明的對齊方式 \"%1\"").arg(h), '"' + h + '"');
        const QString v = o.value("valign").toString("middle");
        if (v == "top")
            a |= Qt::AlignTop;
        else if (v == "middle")
            a |= Qt::AlignVCenter;
        else if (v == "bottom")
            a |= Qt::AlignBottom;
        else
            fail(QStringLiteral("不明的對齊方式 \"%1\"").arg(v), '"' + v + '"');
        return a;
    }

    // Reads the same keys for all kinds and then checks what the kind requires. The base font is
    // the template's own, already parsed.
    Item item(const QJsonObject& o, const FontSpec& base) const
    {
        Item it;
        const QString type = o.value("type").toString();
        it.kind = Item::Kind(kindOf(itemNames, type, "項目"));
        it.rect =
            QRectF(o.value("x").toDouble(), o.value("y").toDouble(), o.value("w").toDouble(), o.value("h").toDouble());
        // System items keep their text under "value" and the other kinds under "text";
        // templateToJson() makes the same choice when writing.
        it.text = o.value(it.kind == Item::System ? "value" : "text").toString();
        it.pipeline = o.value("pipeline").toString();
        it.field = o.value("field").toString();
        it.format = o.value("format").toString();
        it.scope = o.value("scope").toString();
        // Remembered apart from the font itself, because the inherited font is copied into each
        // item and could not otherwise be told from one set in the file.
        it.hasFont = o.contains("font");
        it.font = font(o.value("font"), base);
        it.align = alignment(o);
        it.wrap = o.value("wrap").toBool();
        it.penWidth = o.value("penWidth").toDouble(0.2);
        if (o.contains("fill"))
            it.fill = QColor(o.value("fill").toString());
        it.file = o.value("file").toString();
        it.imageData = QByteArray::fromBase64(o.value("data").toString().toLatin1());
        if ((it.kind == Item::Field || it.kind == Item::Sum || it.kind == Item::Barcode) && it.field.isEmpty())
            fail(QStringLiteral("項目缺少欄位名稱 (field)"), '"' + type + '"');
        // Empty is accepted here and means the item names no pipeline of its own.
        if (!it.pipeline.isEmpty() && !isPipeline(it.pipeline))
            fail(QStringLiteral("不明的資料管道 \"%1\"").arg(it.pipeline), '"' + it.pipeline + '"');
        return it;
    }

    // The order matters: margins are checked against the final paper size, items inherit the font
    // read before them, and band heights are limited by the page and its margins.
    Template parse() const
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(m_text, &error);
        if (error.error != QJsonParseError::NoError)
            failAt(error.offset, QStringLiteral("樣板格式錯誤")); // the parser's own text is English
        if (!doc.isObject())
            fail(QStringLiteral("不是報表樣板"));
        const QJsonObject root = doc.object();
        Template t;
        t.name = root.value("name").toString();
        // A missing key keeps the default of Template, but an empty string given in the file is
        // rejected, unlike for bands and items.
        t.pipeline = root.value("pipeline").toString(t.pipeline);
        if (!isPipeline(t.pipeline))
            fail(QStringLiteral("不明的資料管道 \"%1\"").arg(t.pipeline), '"' + t.pipeline + '"');
        const QJsonObject page = root.value("page").toObject();
        PageSetup& p = t.page;
        p.paper = page.value("paper").toString(p.paper);
        bool known = false;
        // Matching ignores case and stores the table's spelling, so "a4" becomes "A4" with 210 x
        // 297. The name "custom" is not in the table and must be written in lower case.
        for (const Paper& paper : papers)
            if (p.paper.compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0) {
                p.paper = QLatin1String(paper.name);
                p.width = paper.width;
                p.height = paper.height;
                known = true;
            }
        if (!known && p.paper != "custom")
            fail(QStringLiteral("不明的紙張 \"%1\"").arg(p.paper), '"' + p.paper + '"');
        // Read after the table lookup so that explicit numbers win: paper "A4" with "width": 200
        // gives 200 x 297.
        p.width = page.value("width").toDouble(p.width);
        p.height = page.value("height").toDouble(p.height);
        p.landscape = page.value("orientation").toString("portrait") == "landscape";
        const QJsonObject m = page.value("margins").toObject();
        p.left = m.value("left").toDouble(p.left);
        p.top = m.value("top").toDouble(p.top);
        p.right = m.value("right").toDouble(p.right);
        p.bottom = m.value("bottom").toDouble(p.bottom);
        // Margins must leave some printable area in both directions, since sums equal to the page
        // size are refused as well.
        if (p.width < 20 || p.height < 20 || p.left + p.right >= p.pageWidth() || p.top + p.bottom >= p.pageHeight())
            fail(QStringLiteral("頁面設定不正確"), QStringLiteral("\"page\""));
        t.font = font(root.value("font"), t.font);

        for (const auto& bv : root.value("bands").toArray()) {
            const QJsonObject bo = bv.toObject();
            Band b;
            const QString type = bo.value("type").toString();
            b.kind = Band::Kind(kindOf(bandNames, type, "區段"));
            b.height = bo.value("height").toDouble(b.height);
            b.pipeline = bo.value("pipeline").toString();
            b.group = bo.value("group").toString();
            b.newPage = bo.value("newPage").toBool();
            if ((b.kind == Band::GroupHeader || b.kind == Band::GroupFooter) && b.group.isEmpty())
                fail(QStringLiteral("群組區段缺少群組欄位 (group)"), '"' + type + '"');
            if (!b.pipeline.isEmpty() && !isPipeline(b.pipeline))
                fail(QStringLiteral("不明的資料管道 \"%1\"").arg(b.pipeline), '"' + b.pipeline + '"');
            // A band must fit on one page by itself. With a pageHeight() of 297 and margins of 10
            // at top and bottom, 277 is the largest height accepted; 0 is allowed.
            if (b.height < 0 || b.height > p.pageHeight() - p.top - p.bottom)
                fail(QStringLiteral("區段高度不正確"), '"' + type + '"');
            for (const auto& iv : bo.value("items").toArray())
                b.items.push_back(item(iv.toObject(), t.font));
            t.bands.push_back(std::move(b));
        }
        return t;
    }

    // The array is taken by reference so that N comes from the table and the search cannot run
    // past its end. An unknown or missing type throws, so the result can be cast to the enum; what
    // is the noun put in the message.
    template <size_t N> int kindOf(const char* const (&names)[N], const QString& type, const char* what) const
    {
        const int kind = indexIn(names, type);
        if (kind < 0)
            fail(QStringLiteral("不明的%1種類 \"%2\"").arg(QString::fromUtf8(what), type), '"' + type + '"');
        return kind;
    }
    template <size_t N> static int indexIn(const char* const (&names)[N], const QString& name)
    {
        for (size_t i = 0; i < N; ++i)
            if (name == QLatin1String(names[i]))
                return int(i);
        return -1;
    }
    // Exact and case-sensitive, and false for an empty name, so callers for which the name is
    // optional test for empty first.
    static bool isPipeline(const QString& name)
    {
        return name == "DBPipeline1" || name == "DBPipeline2" || name == "DBPipeline3";
    }

  private:
    // A reference, not a copy: the bytes must outlive the parser. parseTemplate() meets this by
    // using a temporary Parser within one statement.
    const QByteArray& m_text;
    QString m_source;
};

// Left is the fallback when neither flag is set, matching the default in Parser::alignment().
QString alignName(Qt::Alignment a)
{
    return a & Qt::AlignHCenter ? "center" : a & Qt::AlignRight ? "right" : "left";
}
QString valignName(Qt::Alignment a)
{
    return a & Qt::AlignTop ? "top" : a & Qt::AlignBottom ? "bottom" : "middle";
}

// Bold and italic are written only when true.
QJsonObject fontJson(const FontSpec& f)
{
    QJsonObject o{{"family", f.family}, {"size", f.size}};
    if (f.bold)
        o["bold"] = true;
    if (f.italic)
        o["italic"] = true;
    return o;
}

} // namespace

// Group fields in order of first appearance, each once: bands headed A, headed B, then footed B
// and A give A, B. A group with only a footer is included.
QStringList Template::groups() const
{
    QStringList out;
    for (const Band& b : bands)
        if ((b.kind == Band::GroupHeader || b.kind == Band::GroupFooter) && !out.contains(b.group))
            out << b.group;
    return out;
}

// The source is used only in error messages. The folder stays at its default, because text alone
// has no location; loadTemplate() sets it.
Template parseTemplate(const QByteArray& json, const QString& source)
{
    return Parser(json, source).parse();
}

Template loadTemplate(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("無法開啟報表樣板 %1").arg(path));
    Template t = parseTemplate(f.readAll(), path);
    t.folder = QFileInfo(path).absolutePath();
    return t;
}

QByteArray templateToJson(const Template& t)
{
    QJsonObject root;
    root["format"] = "vellumry-template";
    root["version"] = 1;
    if (!t.name.isEmpty())
        root["name"] = t.name;
    root["pipeline"] = t.pipeline;
    QJsonObject page{{"paper", t.page.paper}, {"orientation", t.page.landscape ? "landscape" : "portrait"}};
    // For the named papers the size is left out and comes from the paper table on loading.
    if (t.page.paper == "custom") {
        page["width"] = t.page.width;
        page["height"] = t.page.height;
    }
    page["margins"] =
        QJsonObject{{"left", t.page.left}, {"top", t.page.top}, {"right", t.page.right}, {"bottom", t.page.bottom}};
    root["page"] = page;
    root["font"] = fontJson(t.font);
    QJsonArray bands;
    for (const Band& b : t.bands) {
        QJsonObject bo{{"type", bandKindName(b.kind)}, {"height", b.height}};
        if (!b.pipeline.isEmpty())
            bo["pipeline"] = b.pipeline;
        if (!b.group.isEmpty())
            bo["group"] = b.group;
        if (b.newPage)
            bo["newPage"] = true;
        QJsonArray items;
        for (const Item& it : b.items) {
            QJsonObject io{{"type", itemKindName(it.kind)},
                           {"x", it.rect.x()},
                           {"y", it.rect.y()},
                           {"w", it.rect.width()},
                           {"h", it.rect.height()}};
            if (!it.text.isEmpty())
                io[it.kind == Item::System ? "value" : "text"] = it.text;
            if (!it.pipeline.isEmpty())
                io["pipeline"] = it.pipeline;
            if (!it.field.isEmpty())
                io["field"] = it.field;
            if (!it.format.isEmpty())
                io["format"] = it.format;
            if (!it.scope.isEmpty())
                io["scope"] = it.scope;
            // An item whose font equals the template's is written without one and inherits it
            // again when read.
            if (it.hasFont && !(it.font == t.font))
                io["font"] = fontJson(it.font);
            if (it.align != (Qt::AlignLeft | Qt::AlignVCenter)) {
                io["align"] = alignName(it.align);
                io["valign"] = valignName(it.align);
            }
            if (it.wrap)
                io["wrap"] = true;
            // 0.2 is the default that Parser::item() uses for a missing key, so the two numbers
            // must stay equal or omitted widths would change on loading.
            if ((it.kind == Item::Line || it.kind == Item::Box) && it.penWidth != 0.2)
                io["penWidth"] = it.penWidth;
            if (it.fill.isValid())
                io["fill"] = it.fill.name();
            if (!it.file.isEmpty())
                io["file"] = it.file;
            if (!it.imageData.isEmpty())
                io["data"] = QString::fromLatin1(it.imageData.toBase64());
            items.append(io);
        }
        bo["items"] = items;
        bands.append(bo);
    }
    root["bands"] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). If opening or
// writing fails, the condition stops before commit() and an existing template at the path is left
// as it was.
void saveTemplate(const Template& t, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(templateToJson(t)) < 0 || !f.commit())
        throw platform::Error(QStringLiteral("無法儲存報表樣板 %1").arg(path));
}

QString bandKindName(Band::Kind kind)
{
    return QLatin1String(bandNames[kind]);
}

QString itemKindName(Item::Kind kind)
{
    return QLatin1String(itemNames[kind]);
}

// The text shown to users, in the same order as bandNames. The literals are UTF-8, hence
// fromUtf8() where the name tables can use QLatin1String.
QString bandCaption(Band::Kind kind)
{
    static const char* const captions[] = {"報表抬頭", "頁首", "欄位標題", "群組首", "明細", "群組尾", "總計", "頁尾"};
    return QString::fromUtf8(captions[kind]);
}

} // namespace vellumry
