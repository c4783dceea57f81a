// The label printer: "labelmoor <mode> <number or product code>" shows the product labels of a
// document or of one product in the report preview.
#include "core/report/PreviewHandover.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dispatcher.h"
#include "tools/Labels.h"
#include "tools/ToolSupport.h"

// Turns the mode and number on the command line into label rows and gives them, with a one-row
// header packet holding the mode, to the report preview. The work runs inside ui::guarded, whose
// result decides the exit code: 0 for true, 1 for false. A failed registration ends the program
// with 0 before an argument is read.
int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Labelmoor"));
    const std::unique_ptr<os::WindowClassServer> window = tools::registerTool(QStringLiteral("TFormLabelmoor"));
    if (!window)
        return 0;
    const QStringList args = QApplication::arguments().mid(1);
    bool modeOk = false;
    const int mode = args.value(0).toInt(&modeOk);
    const bool shown = ui::guarded([&] {
        // Tested inside the guarded block, so a missing or non-numeric mode is raised like the
        // later errors, before the database is opened.
        if (!modeOk)
            throw platform::Error(QStringLiteral("不明的標籤列印模式 %1").arg(args.value(0)));
        const std::unique_ptr<db::Connection> connection = tools::openDatabase();
        const data::DataPacket rows =
            tools::labelRows(*connection, tools::labelProducts(*connection, mode, args.value(1)));
        connection->close();
        if (rows.rowCount() == 0)
            throw platform::Error(QStringLiteral("沒有可列印標籤的商品..!"));
        data::DataPacket header;
        data::FieldDef modeField;
        modeField.name = QStringLiteral("MODE");
        modeField.kind = data::FieldKind::Integer;
        header.addField(modeField);
        header.addRow({mode});
        core::runPreview({QLatin1String(tools::kLabelTemplate), &rows, &header}, {true, true, false});
    });
    return shown ? 0 : 1;
}
