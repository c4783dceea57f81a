/*
 * Lays out a printed page from a report's columns and groups and writes it as a JSON template.
 * Positions are in millimetres from the left margin and from the top of each band. Captions, rows
 * and totals are placed in separate passes that must step through the same column widths, or the
 * figures would not stand under their captions. Bands are appended in printing order: page header,
 * captions, group headers, rows, the second rows set, group footers and the summary.
 */
#include "core/report/ReportDescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace core {

namespace {

// The page's side margin, the height of one printed line, and the space kept free at the right of
// each column.
constexpr double kMargin = 10, kRow = 5.5, kGap = 1;

QJsonObject box(const char* type, double x, double y, double w, double h)
{
    return QJsonObject{{"type", type}, {"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

QJsonObject text(const QString& t, double x, double y, double w, double h, const char* align = "left")
{
    QJsonObject o = box("text", x, y, w, h);
    o["text"] = t;
    o["align"] = align;
    return o;
}

QJsonObject font(double size, bool bold)
{
    QJsonObject f{{"family", "新細明體"}, {"size", size}};
    if (bold)
        f["bold"] = true;
    return f;
}

QJsonObject line(double y, double width)
{
    QJsonObject o = box("line", 0, y, width, 0);
    o["penWidth"] = 0.3;
    return o;
}

// Text and date columns get an empty format; callers that can meet them ask numeric() first.
QString formatOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Quantity:
        return QStringLiteral("#,##0.###");
    case ColumnKind::Amount:
        return QStringLiteral("#,##0.##");
    case ColumnKind::Price:
        return QStringLiteral("#,##0.####");
    case ColumnKind::Percent:
        return QStringLiteral("0.00");
    default:
        return {};
    }
}

bool numeric(ColumnKind kind)
{
    return kind != ColumnKind::Text && kind != ColumnKind::Date;
}

QJsonObject band(const char* type, double height, const QJsonArray& items)
{
    return QJsonObject{{"type", type}, {"height", height}, {"items", items}};
}

// A `below` list makes every row two lines high, even if all its fields are blank.
int lines(const ReportLayout& l)
{
    return l.below.empty() ? 1 : 2;
}

/// The sums of the total columns under their columns, with `caption` before them.
QJsonArray totals(const ReportLayout& l, const QString& caption, const char* scope, double width)
{
    QJsonArray items{line(0.3, width)};
    QJsonObject c = text(caption, 0, 0.8, 40, kRow);
    c["font"] = font(9, true);
    items.append(c);
    double x = 0;
    for (size_t i = 0; i < l.columns.size(); ++i) {
        const ReportColumn& first = l.columns[i];
        // Row 0 is the column itself and row 1 the one printed below it, which may be absent as
        // `below` can be shorter than `columns`.
        for (int row = 0; row < 2; ++row) {
            if (row == 1 && i >= l.below.size())
                break;
            const ReportColumn& col = row == 0 ? first : l.below[i];
            if (!col.total || col.field.isEmpty())
                continue;
            // A sum takes the place and width of the upper column, also on the second line. With
            // columns of 20, 30 and 25 mm, the third one's sum starts at 50 and is 24 wide.
            QJsonObject s = box("sum", x, 0.8 + row * kRow, first.width - kGap, kRow);
            s["field"] = col.field;
            s["format"] = formatOf(col.kind);
            s["align"] = "right";
            s["scope"] = scope;
            s["font"] = font(9, true);
            items.append(s);
        }
        x += first.width;
    }
    return items;
}

/// Items of the columns on one or two lines: `make` gives the item of a column at x, y.
template <class Make> QJsonArray columnItems(const ReportLayout& l, double top, Make make)
{
    QJsonArray items;
    double x = 0;
    for (size_t i = 0; i < l.columns.size(); ++i) {
        items.append(make(l.columns[i], x, top, l.columns[i].width));
        // A blank field leaves its place empty, and entries of `below` past the last column are
        // not printed. The width is the upper column's; the one given in `below` is not used.
        if (i < l.below.size() && !l.below[i].field.isEmpty())
            items.append(make(l.below[i], x, top + kRow, l.columns[i].width));
        x += l.columns[i].width;
    }
    return items;
}

} // namespace

QByteArray reportTemplate(const ReportDescription& report)
{
    return reportTemplate(report, report.layout);
}

QByteArray reportTemplate(const ReportDescription& report, const ReportLayout& l)
{
    // The usable width of an A4 page: 190 mm upright, 277 mm in landscape.
    const double width = (l.landscape ? 297 : 210) - 2 * kMargin;
    // Whether any column of either line is summed. This decides on the group footers and on the
    // totals in the summary; the second rows set looks at its own columns further down.
    bool anyTotal = false;
    for (const ReportColumn& c : l.columns)
        anyTotal = anyTotal || c.total;
    for (const ReportColumn& c : l.below)
        anyTotal = anyTotal || c.total;
    const double rowHeight = kRow * lines(l);

    QJsonArray bands;
    // Page header: company, title, the run's header lines, page numbers.
    {
        QJsonArray items;
        QJsonObject company = text(QStringLiteral("{DBPipeline2.CORP_TITLE}"), 0, 0, width, 7, "center");
        company["font"] = font(13, true);
        items.append(company);
        QJsonObject title = text(QStringLiteral("{DBPipeline2.SField_1}"), 0, 7, width, 8, "center");
        title["font"] = font(15, true);
        items.append(title);
        double y = 16;
        for (const QString& f : l.headerLines) {
            QJsonObject h = text(f, 0, y, width * 0.7, 5);
            h["font"] = font(9, false);
            // A line may carry a figure of the rows (an opening balance); it reads as the columns do.
            if (f.contains(QLatin1Char('{')) && !f.contains(QStringLiteral("{DBPipeline")))
                h["format"] = formatOf(ColumnKind::Amount);
            items.append(h);
            y += 5;
        }
        QJsonObject page = text(QStringLiteral("列印日期：{date}　第 {page} 頁／共 {pages} 頁"), width * 0.6, 16,
                                width * 0.4, 5, "right");
        page["font"] = font(9, false);
        items.append(page);
        // The band grows with the header lines: the three default ones take y from 16 to 31, so it
        // is 32 high.
        bands.append(band("pageHeader", y + 1, items));
    }
    // Column captions between two rules.
    auto caption = [](const ReportColumn& c, double x, double y, double w) {
        // Captions of numeric columns stand at the right, as their figures do.
        QJsonObject t = text(c.caption, x, y, w - kGap, kRow, numeric(c.kind) ? "right" : "left");
        t["font"] = font(9, true);
        return t;
    };
    {
        QJsonArray items = columnItems(l, 0.5, caption);
        items.prepend(line(0, width));
        // The closing rule lies under the last caption line: at 6.5 in a band of 7 for one line,
        // at 12 in a band of 12.5 for two.
        items.append(line(rowHeight + 1, width));
        bands.append(band("columnHeader", rowHeight + 1.5, items));
    }
    for (const ReportGroup& g : l.groups) {
        QString caption = (g.caption.isEmpty() ? QStringLiteral("{") : g.caption + QStringLiteral("：{")) + g.field +
                          QLatin1Char('}');
        if (!g.nameField.isEmpty())
            caption += QStringLiteral("　{") + g.nameField + QLatin1Char('}');
        if (!g.more.isEmpty())
            caption += QStringLiteral("　") + g.more;
        QJsonObject t = text(caption, 0, 0.5, width, kRow);
        t["font"] = font(9.5, true);
        // The group's codes and names are texts, which a number format leaves as they are.
        if (!g.more.isEmpty())
            t["format"] = formatOf(ColumnKind::Amount);
        QJsonObject b = band("groupHeader", kRow + 1, QJsonArray{t});
        // The header and the footer of a group carry the same field here, which is what ties the
        // two together.
        b["group"] = g.field;
        if (g.newPage)
            b["newPage"] = true;
        bands.append(b);
    }
    {
        const QJsonArray items = columnItems(l, 0, [](const ReportColumn& c, double x, double y, double w) {
            QJsonObject f = box("field", x, y, w - kGap, kRow);
            f["field"] = c.field;
            if (numeric(c.kind)) {
                f["format"] = formatOf(c.kind);
                f["align"] = "right";
            }
            f["font"] = font(9, false);
            return f;
        });
        // Rows of two lines get 1 mm more, so that one row stands apart from the next: 12 mm
        // against 5.5 for a single line.
        bands.append(band("detail", rowHeight + (l.below.empty() ? 0 : 1), items));
    }
    // A second rows set follows the first under its own title and captions, and ends in its own total.
    if (!l.third.empty()) {
        // Wrapping the columns in a layout lets the same helpers place them. Its `below` stays
        // empty, so this set has one line per row.
        const ReportLayout third{.columns = l.third};
        {
            QJsonObject t = text(l.thirdCaption, 0, 2, width, kRow);
            t["font"] = font(10, true);
            // From the top: the title at 2, a rule at 8, the captions at 8.5 and a rule at 14.5,
            // in a band 15 high. A change of one offset has to be carried through the others.
            QJsonArray items{t, line(2 + kRow + 0.5, width)};
            for (const auto& v : columnItems(third, 2 + kRow + 1, caption))
                items.append(v);
            items.append(line(2 + 2 * kRow + 1.5, width));
            QJsonObject b = band("columnHeader", 2 + 2 * kRow + 2, items);
            // Each band of this set names its own pipeline; the template as a whole names
            // DBPipeline1.
            b["pipeline"] = "DBPipeline3";
            bands.append(b);
        }
        const QJsonArray items = columnItems(third, 0, [](const ReportColumn& c, double x, double y, double w) {
            QJsonObject f = box("field", x, y, w - kGap, kRow);
            f["field"] = c.field;
            if (numeric(c.kind)) {
                f["format"] = formatOf(c.kind);
                f["align"] = "right";
            }
            f["font"] = font(9, false);
            return f;
        });
        QJsonObject b = band("detail", kRow, items);
        b["pipeline"] = "DBPipeline3";
        bands.append(b);
        bool thirdTotal = false;
        for (const ReportColumn& c : l.third)
            thirdTotal = thirdTotal || c.total;
        if (thirdTotal) {
            QJsonObject sum =
                band("summary", kRow + 2, totals(third, l.thirdCaption + QStringLiteral("合計"), "report", width));
            sum["pipeline"] = "DBPipeline3";
            bands.append(sum);
        }
    }
    // Footers go from the innermost group outwards: groups by customer and then by bill close the
    // bill first. Without any summed column there are no footers at all.
    for (auto g = l.groups.rbegin(); g != l.groups.rend(); ++g) {
        if (!anyTotal)
            break;
        const QString caption = g->footer.isEmpty() ? g->caption + QStringLiteral("小計") : g->footer;
        QJsonObject b = band("groupFooter", rowHeight + 2, totals(l, caption, "group", width));
        b["group"] = g->field;
        bands.append(b);
    }
    {
        // A report without totals, or one whose rows must not be added together, still gets the
        // closing rule and the row count.
        QJsonArray items = anyTotal && l.reportTotal ? totals(l, QStringLiteral("總計"), "report", width)
                                                     : QJsonArray{line(0.3, width)};
        // The count stands below the totals, so its position follows the row height: 7 for one
        // line, 12.5 for two. The band's height leaves half a millimetre under it.
        QJsonObject count = box("count", width - 40, rowHeight + 1.5, 40, kRow);
        count["format"] = QStringLiteral("共 0 筆");
        count["align"] = "right";
        count["scope"] = "report";
        count["font"] = font(9, false);
        items.append(count);
        bands.append(band("summary", rowHeight + kRow + 2, items));
    }

    QJsonObject root{{"format", "vellumry-template"},
                     {"version", 1},
                     {"name", report.title},
                     {"pipeline", "DBPipeline1"},
                     {"font", font(9, false)}};
    // The paper and side margins must agree with the width worked out at the top, which assumes A4
    // and takes kMargin off both sides.
    root["page"] =
        QJsonObject{{"paper", "A4"},
                    {"orientation", l.landscape ? "landscape" : "portrait"},
                    {"margins", QJsonObject{{"left", kMargin}, {"top", 12}, {"right", kMargin}, {"bottom", 12}}}};
    root["bands"] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace core
