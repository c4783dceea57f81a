// The spreadsheet exports of the master data (tembrook: products, lisswade: customers, farnholt:
// suppliers): every row of the table into a workbook the user names, under Chinese column captions.
// A file named on the command line is written without asking.
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "tools/ToolFiles.h"
#include "tools/ToolSupport.h"

// Exports the one table that the build's TOOL_NAME selects; an unknown name ends with 2 before a
// window is registered. The path comes from the command line or a save dialog, the table's column
// list builds both the query and the captions, and the rows are collected in memory before the
// workbook is written. Everything after registration runs inside ui::guarded, whose result gives
// the exit code.
int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    const tools::ExportTable* table = tools::exportTableOf(QStringLiteral(TOOL_NAME));
    if (!table)
        return 2;
    QApplication::setApplicationName(table->title + QStringLiteral("匯出"));
    const std::unique_ptr<os::WindowClassServer> server = tools::registerTool(table->className);
    if (!server)
        return 0;
    const QStringList args = QApplication::arguments().mid(1);
    const bool done = ui::guarded([&] {
        QString path = args.value(0);
        if (path.isEmpty()) {
            ui::FileRequest request;
            request.mode = ui::FileRequest::Save;
            request.title = table->title + QStringLiteral("輸出到 Excel");
            request.filter = QStringLiteral("Excel 活頁簿 (*.xlsx)");
            request.defaultExt = QStringLiteral("xlsx");
            request.fileName = table->title + QStringLiteral(".xlsx");
            request.purpose = QStringLiteral("EXPORT");
            path = ui::chooseFile(request);
            // An empty path from the dialog ends the export by a plain return, before the database
            // is opened and without raising an error.
            if (path.isEmpty())
                return;
        }
        // The ending is compared without regard to case: "list.XLSX" stays as it is, "list"
        // becomes "list.xlsx" and "list.xls" becomes "list.xls.xlsx".
        if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
        const std::unique_ptr<db::Connection> connection = tools::openDatabase();
        QStringList columns;
        QStringList header;
        // Both lists are filled in one pass, so caption i belongs to column i; the SELECT keeps
        // this order and the cells below are read by the same index.
        for (const auto& [column, caption] : table->columns) {
            columns << column;
            header << caption;
        }
        // Table and columns come from the fixed export list.
        db::Query q(*connection, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                     .arg(columns.join(QLatin1Char(',')), table->table, table->order));
        q.open();
        std::vector<std::vector<os::SheetCell>> rows;
        while (q.next()) {
            std::vector<os::SheetCell> row;
            row.reserve(columns.size());
            // A NULL becomes an invalid QVariant, which keeps it apart from an empty text or a
            // zero.
            for (int i = 0; i < int(columns.size()); ++i)
                row.push_back({q.isNull(i) ? QVariant() : q.value(i), {}});
            rows.push_back(std::move(row));
        }
        os::writeTypedSpreadsheet(path, header, int(rows.size()), [&](int r) { return rows[size_t(r)]; });
        if (args.isEmpty())
            ui::showInformation(QStringLiteral("已輸出 %1 筆資料到\n%2").arg(rows.size()).arg(path));
    });
    return done ? 0 : 1;
}
