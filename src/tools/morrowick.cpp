// The document printer: "morrowick <form name> <document number> [nocost]" shows that document (or,
// from a master-data form, its list) in the report preview, from where it is printed or saved;
// "nocost" prints the costs of a document priced at cost as the mask, for a clerk without the cost right.
#include "core/ListColumns.h"
#include "core/report/PreviewHandover.h"
#include "platform/Errors.h"
#include "platform/db/Connection.h"
#include "platform/os/WindowClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "tools/PrintLayouts.h"
#include "tools/ToolSupport.h"

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morrowick"));
    const std::unique_ptr<os::WindowClassServer> window = tools::registerTool(QStringLiteral("TFormMorrowick"));
    if (!window)
        return 0;
    const QStringList args = QApplication::arguments().mid(1);
    const QString form = args.value(0);
    const QString number = args.value(1).trimmed();
    const bool shown = ui::guarded([&] {
        const tools::PrintLayout* layout = tools::layoutForForm(form);
        if (!layout)
            throw platform::Error(QStringLiteral("此作業沒有列印格式：%1").arg(form));
        if (!layout->isList() && number.isEmpty())
            throw platform::Error(QStringLiteral("請先選擇要列印的單據..!"));
        const std::unique_ptr<db::Connection> connection = tools::openDatabase();
        const QStringList masked =
            args.value(2) == core::costMaskArgument() ? tools::costFigures(*layout) : QStringList();
        const tools::PrintData data = tools::readPrintData(*connection, *layout, number, masked);
        connection->close();
        // The main program checked the print right before it started us; editing the shared
        // template is left to the report centre, where rights are per user.
        core::runPreview({layout->templateName(), &data.rows, &data.header}, {true, true, false});
    });
    return shown ? 0 : 1;
}
