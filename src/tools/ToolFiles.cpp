/*
 * Turns a scanner's text file or a workbook's cells into checked exchange rows, writes such rows
 * to a packet file and holds the list of exportable master tables. Both readers end in readRows(),
 * which drops blank rows and a heading and gets a row or a problem text from checkRow() for the
 * rest. Text is first decoded and cut into cells by splitLine(), while workbook cells arrive
 * already split. Good rows are kept even beside problems, so a caller has to ask ok() before using
 * them.
 */
#include "tools/ToolFiles.h"

#include "platform/Errors.h"
#include "platform/data/Packet.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace tools {

namespace {

/// The separator a line uses: a tab, else a semicolon (spreadsheets set to a decimal comma write
/// "P1;1,5"), else a comma; a separator inside double quotes is part of its cell.
QChar separatorOf(const QString& line)
{
    // The first tab outside quotes decides at once; a semicolon is only remembered, because a tab
    // may still follow. "P1;1,5" is cut at the semicolon, so number() gets "1,5" and refuses it;
    // cut at the comma it would read as code "P1;1" with quantity 5.
    bool quoted = false;
    bool semicolon = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('\t'))
            return c;
        else if (!quoted && c == QLatin1Char(';'))
            semicolon = true;
    }
    return semicolon ? QLatin1Char(';') : QLatin1Char(',');
}

/// Splits one line at its separator, honouring double quotes ("a ""b""" is a "b").
QStringList splitLine(const QString& line)
{
    const QChar sep = separatorOf(line);
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // This test has to come before the single quote below, which would close the cell at
            // the first of two quotes.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == sep) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no separator after it, so it is added here. An empty line still gives one
    // empty cell, which keeps list positions in step with line numbers for readRows().
    cells << cell.trimmed();
    return cells;
}

/// A number as a person or a spreadsheet writes it: "1,200", "12.5"; nothing for anything else.
std::optional<double> number(QString text)
{
    text = text.trimmed();
    // A comma groups thousands; "1,5" is a decimal comma, which would read as fifteen.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (text.contains(QLatin1Char(','))) {
        if (!grouped.match(text).hasMatch())
            return std::nullopt;
        text.remove(QLatin1Char(','));
    }
    // toDouble() takes "nan" and "inf" too; digits only are numbers here.
    for (const QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+') &&
            c != QLatin1Char('e') && c != QLatin1Char('E'))
            return std::nullopt;
    bool ok = false;
    // The C locale keeps the dot as decimal point whatever the regional settings. Texts such as
    // "1-2" or "e" pass the character test above and fail here, as does an empty text.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

/// A heading names its column in words; "12a" or "NaN" is a quantity gone wrong.
bool isCaption(const QString& text)
{
    static const QRegularExpression numeric(QStringLiteral("\\d|^[+-]?(nan|inf|infinity)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !numeric.match(text).hasMatch();
}

/// Checks one row's cells; the problem text without the line prefix, or "" when the row is good.
QString checkRow(const QString& code, const QString& qtyText, const QString& priceText, bool fromSheet,
                 ExchangeRow& out)
{
    if (code.isEmpty())
        return QStringLiteral("沒有品號條碼");
    if (code.size() > kMaxCodeLength)
        return QStringLiteral("品號條碼[%1]超過%2個字").arg(code).arg(kMaxCodeLength);
    for (const QChar c : code)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("品號條碼含有控制字元");
    // A scanner writes a code alone for one piece; a workbook's empty cell is a quantity left out.
    if (qtyText.isEmpty() && fromSheet)
        return QStringLiteral("[%1]沒有數量").arg(code);
    const std::optional<double> qty = qtyText.isEmpty() ? std::optional<double>(1) : number(qtyText);
    if (!qty)
        return QStringLiteral("[%1]數量[%2]不是數值").arg(code, qtyText);
    if (*qty <= 0 || *qty > kMaxQuantity)
        return QStringLiteral("[%1]數量[%2]不合理").arg(code, qtyText);
    // The row is filled before the price is checked, so after a price problem it holds a code and
    // a quantity; readRows() keeps it only when the returned text is empty.
    out.code = code;
    out.qty = *qty;
    out.price.reset();
    if (!priceText.isEmpty()) {
        const std::optional<double> price = number(priceText);
        if (!price)
            return QStringLiteral("[%1]單價[%2]不是數值").arg(code, priceText);
        // A price of 0 is accepted, unlike a quantity of 0. An empty price leaves out.price unset,
        // which is not the same as 0.
        if (*price < 0 || *price > 1e9)
            return QStringLiteral("[%1]單價[%2]不合理").arg(code, priceText);
        out.price = *price;
    }
    return {};
}

// The withPrice flag stands for the workbook rules as a whole: the third cell counts as a price
// and, passed on as fromSheet, an empty quantity becomes a problem. Without it, cells past the
// second are ignored.
ReadResult readRows(const QList<QStringList>& cells, const QString& lineWord, bool withPrice)
{
    ReadResult result;
    bool first = true;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QStringList& c = cells[i];
        const QString code = c.value(0).trimmed();
        const QString qty = c.value(1).trimmed();
        const QString price = withPrice ? c.value(2).trimmed() : QString();
        if (code.isEmpty() && qty.isEmpty() && price.isEmpty())
            continue;
        // Only the first row that is not blank can be a heading. "品號,數量" is passed over, while
        // "P1,12a" goes on to checkRow() and is reported, because isCaption() turns down a text
        // with a digit.
        const bool heading = first && !qty.isEmpty() && !number(qty) && isCaption(qty);
        first = false;
        if (heading)
            continue;
        ExchangeRow row;
        // The index also counts blank rows and the heading, so i + 1 is the position the user sees
        // in the file. The problem text goes in with the last arg() call, so a "%1" inside it is
        // not taken for a place to fill.
        const QString problem = checkRow(code, qty, price, withPrice, row);
        if (problem.isEmpty())
            result.rows.push_back(row);
        else
            result.problems << QStringLiteral("第%1%2：%3").arg(i + 1).arg(lineWord, problem);
    }
    return result;
}

} // namespace

ReadResult readScannerCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(QStringLiteral("無法開啟檔案 %1").arg(path));
    if (f.size() > 64LL * 1024 * 1024)
        throw platform::Error(QStringLiteral("檔案過大 %1").arg(path));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding runs in this conversion to QString, so hasError() has an answer only
    // afterwards. UTF-8 is tried first because its byte rules are strict and Big5 text seldom
    // meets them.
    QString content = utf8(bytes);
    if (utf8.hasError()) {
        // Spreadsheets and scanner software on Traditional Chinese Windows save in code page 950.
        QStringDecoder big5("Big5");
        if (big5.isValid())
            content = big5(bytes);
        if (!big5.isValid() || big5.hasError())
            throw platform::Error(QStringLiteral("檔案 %1 不是 UTF-8 或 Big5 文字檔").arg(path));
    }
    QList<QStringList> cells;
    // A byte order mark left in place would become part of the first cell. A line break at the end
    // of the file gives an empty last line, which readRows() passes over.
    const QStringList lines = QString(content).remove(QChar(0xFEFF)).split(QLatin1Char('\n'));
    for (QString line : lines)
        cells << splitLine(line.remove(QLatin1Char('\r')));
    return readRows(cells, QStringLiteral("行"), false);
}

ReadResult readSheetRows(const QList<QStringList>& cells)
{
    return readRows(cells, QStringLiteral("列"), true);
}

void writeExchangeFile(const QString& path, const std::vector<ExchangeRow>& rows, bool withPrices)
{
    data::DataPacket packet;
    auto add = [&](const char* name, data::FieldKind kind, int size) {
        data::FieldDef def;
        def.name = QLatin1String(name);
        def.kind = kind;
        def.size = size;
        packet.addField(def);
    };
    // The fields are added in the order in which each row lists its values below, so the two must
    // change together. The code field is as wide as the limit checkRow() enforces.
    add("TEMPPRODID", data::FieldKind::WideString, kMaxCodeLength);
    add("P_QTY", data::FieldKind::Float, 0);
    if (withPrices)
        add("P_PRICE", data::FieldKind::Float, 0);
    for (const ExchangeRow& r : rows) {
        QVariantList values{r.code, r.qty};
        // A missing price still takes its place in the row, as a null, so that it stays distinct
        // from a price of 0.
        if (withPrices)
            values << (r.price ? QVariant(*r.price) : QVariant());
        packet.addRow(values);
    }
    packet.saveToFile(path);
}

const QList<ExportTable>& exportTables()
{
    // Built on the first call and kept until the program ends, which lets exportTableOf() hand out
    // pointers into it. Entries are filled by position in the order of ExportTable's fields; the
    // first five are all strings, so two swapped values would still compile.
    static const QList<ExportTable> tables = {
        {QStringLiteral("tembrook"),
         QStringLiteral("TFormTembrook"),
         QStringLiteral("商品資料"),
         QStringLiteral("PRODUCT"),
         QStringLiteral("PROD_ID"),
         {{"PROD_ID", "商品編號"},
          {"PROD_BARCODE", "條碼"},
          {"PROD_NAME", "商品名稱"},
          {"PROD_SNAME", "商品簡稱"},
          {"PROD_SCALE", "規格"},
          {"UNIT_ID", "單位"},
          {"PD_ITEMNAME", "類別"},
          {"PD_CLASSNAME", "分類"},
          {"BRAND_NAME", "品牌"},
          {"SUPP_CORP_ID", "主供應商"},
          {"SALE_PRICE", "售價"},
          {"ORIGINAL_PRICE", "原價"},
          {"STK_QTY_YN", "庫存管理"},
          {"STOP_SALE_YN", "停售"}}},
        {QStringLiteral("lisswade"),
         QStringLiteral("TFormLisswade"),
         QStringLiteral("客戶資料"),
         QStringLiteral("CUSTOMER"),
         QStringLiteral("CORP_ID"),
         {{"CORP_ID", "客戶代號"},
          {"CORP_NAME", "客戶名稱"},
          {"CORP_SNAME", "簡稱"},
          {"BUSINESS_NUM", "統一編號"},
          {"BOSS", "負責人"},
          {"CONT_PEOPLE", "聯絡人"},
          {"CORP_TEL", "電話"},
          {"CORP_FAX", "傳真"},
          {"CONT_MOBILE", "行動電話"},
          {"CORP_ZIPCODE", "郵遞區號"},
          {"CORP_ADDRESS", "公司地址"},
          {"INVO_ADDRESS", "發票地址"},
          {"FREI_ADDRESS", "送貨地址"},
          {"CLASS_NAME", "類別"},
          {"EMPLOYEE_NAME", "業務員"}}},
        {QStringLiteral("farnholt"),
         QStringLiteral("TFormFarnholt"),
         QStringLiteral("廠商資料"),
         QStringLiteral("SUPPLIER"),
         QStringLiteral("CORP_ID"),
         {{"CORP_ID", "廠商代號"},
          {"CORP_NAME", "廠商名稱"},
          {"CORP_SNAME", "簡稱"},
          {"BUSINESS_NUM", "統一編號"},
          {"BOSS", "負責人"},
          {"CONT_PEOPLE", "聯絡人"},
          {"CORP_TEL", "電話"},
          {"CORP_FAX", "傳真"},
          {"CONT_MOBILE", "行動電話"},
          {"CORP_ZIPCODE", "郵遞區號"},
          {"CORP_ADDRESS", "公司地址"},
          {"INVO_ADDRESS", "發票地址"},
          {"FAC_ADDRESS", "工廠地址"},
          {"CLASS_NAME", "類別"}}},
    };
    return tables;
}

const ExportTable* exportTableOf(const QString& program)
{
    // The loop variable has to stay a reference: the address of a copy would dangle after the
    // return.
    for (const ExportTable& t : exportTables())
        if (t.program.compare(program, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace tools
