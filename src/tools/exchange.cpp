// The handheld tool (brackwell) and the spreadsheet import (sheetwick): the user picks the scanner's
// CSV or a workbook, the rows are checked and written to "temppdt.dat" for the document form that
// started the tool. A file with a bad row is refused whole, with the rows named, so nothing half
// arrives. A file named on the command line is taken without asking.
#include "platform/Errors.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolder.h"
#include "platform/os/Spreadsheet.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "tools/ToolFiles.h"
#include "tools/ToolSupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The name set at build time makes one source into two tools; a name other than "sheetwick" gives
// the scanner tool.
const bool kSpreadsheet = QLatin1String(TOOL_NAME) == QLatin1String("sheetwick");

/// Reads and writes one file; true when the exchange file was written.
bool take(const QString& path)
{
    tools::ReadResult read;
    if (kSpreadsheet)
        read = tools::readSheetRows(os::readSpreadsheet(path));
    else
        read = tools::readScannerCsv(path);
    if (!read.ok()) {
        // Keeps the message box to a readable height: with 45 problems, the first 20 are listed
        // and a last line gives the total of 45.
        QStringList shown = read.problems.mid(0, 20);
        if (read.problems.size() > 20)
            shown << QStringLiteral("... 共 %1 筆錯誤").arg(read.problems.size());
        ui::showWarning(QStringLiteral("檔案有誤，未轉入任何資料:\n") + shown.join(QLatin1Char('\n')));
        return false;
    }
    // A file with only blank rows or a heading has no problems and still ends here. The return
    // comes before the write, so an exchange file from an earlier run is left as it was.
    if (read.rows.empty()) {
        ui::showWarning(QStringLiteral("檔案中沒有資料..!"));
        return false;
    }
    tools::writeExchangeFile(tools::exchangeFile(), read.rows, kSpreadsheet);
    // The marker is created after writeExchangeFile() has returned, so a failed write throws
    // before this run touches it. Opening for writing is enough, as the file carries no content.
    if (kSpreadsheet) {
        QFile marker(tools::importFinishedMarker());
        if (!marker.open(QIODevice::WriteOnly))
            throw platform::Error(QStringLiteral("無法寫入 %1").arg(marker.fileName()));
    }
    return true;
}

QString chooseFile(QWidget* parent)
{
    Q_UNUSED(parent);
    ui::FileRequest request;
    request.mode = ui::FileRequest::Open;
    request.title = kSpreadsheet ? QStringLiteral("選擇 Excel 活頁簿") : QStringLiteral("選擇手持裝置匯出檔");
    request.filter =
        kSpreadsheet ? QStringLiteral("Excel 活頁簿 (*.xlsx)") : QStringLiteral("文字檔 (*.csv *.txt);;所有檔案 (*)");
    request.purpose = QStringLiteral("IMPORT");
    return ui::chooseFile(request);
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(kSpreadsheet ? QStringLiteral("Sheetwick") : QStringLiteral("Brackwell"));
    // Held in main() until the event loop ends, so the tool stays reachable for its whole run. A
    // second copy ends with code 0 before it looks at its arguments.
    const std::unique_ptr<os::WindowClassServer> server =
        tools::registerTool(kSpreadsheet ? QStringLiteral("TFormSheetwick") : QStringLiteral("TFormBrackwell"));
    if (!server)
        return 0;
    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        // Stays false unless take() reports success, so a refused or empty file ends the program
        // with code 1. Arguments after the first are ignored.
        bool written = false;
        ui::guarded([&] { written = take(args.first()); });
        return written ? 0 : 1;
    }

    QWidget window;
    window.setWindowTitle(kSpreadsheet ? QStringLiteral("Excel資料轉入") : QStringLiteral("手持裝置資料轉入"));
    auto* layout = new QVBoxLayout(&window);
    QString hint = kSpreadsheet ? QStringLiteral("活頁簿第一個工作表：A 欄品號條碼、B 欄數量、C 欄單價（可空白）。")
                                : QStringLiteral("手持裝置匯出的 CSV 檔：每行「品號條碼,數量」，只有條碼時數量為 1。");
    if (!kSpreadsheet) {
        const os::IniFile ini(os::programPath(QStringLiteral("Brackwell.ini")));
        // The value only chooses the second line of the hint; take() handles the rows the same way
        // for each class.
        const int cls = ini.readInt(QStringLiteral("PDTData"), QStringLiteral("CLASS"), 1);
        hint += cls == 5 ? QStringLiteral("\n轉入退貨單據。") : QStringLiteral("\n轉入單據明細。");
    }
    auto* label = new QLabel(hint, &window);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* pick = new QPushButton(QStringLiteral("選擇檔案並轉入..."), &window);
    pick->setObjectName(QStringLiteral("BtnPick"));
    auto* quit = new QPushButton(QStringLiteral("離開"), &window);
    quit->setObjectName(QStringLiteral("BtnExit"));
    layout->addWidget(pick);
    layout->addWidget(quit);
    // The window closes only after a successful transfer, so after a refused file the user can
    // correct it or pick another. An empty path counts as no choice. Capturing by reference works
    // because main() does not return while the event loop runs.
    QObject::connect(pick, &QPushButton::clicked, &window, ui::guard([&] {
                         const QString file = chooseFile(&window);
                         if (!file.isEmpty() && take(file))
                             window.close();
                     }));
    // Closing the last visible window ends exec() by Qt's default, so neither button has to call
    // quit().
    QObject::connect(quit, &QPushButton::clicked, &window, &QWidget::close);
    window.resize(420, 180);
    window.show();
    return QApplication::exec();
}
