// The report preview library: the host loads it by path, calls one export and unloads it.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Dispatcher.h"
#include "preview/FrmPrnPreview.h"

namespace {
int showPreviewWindow()
{
    return ui::guardExport([] {
        vellumry::TFormPrnPreview window;
        window.setWindowState(Qt::WindowMaximized);
        window.FormShow();
        // Every way of closing the window ends it with Cancel, so callers see false.
        return ui::dialogs().execModal(window) == QDialog::Accepted ? -1 : 0;
    });
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) int ShowPreview()
{
    return showPreviewWindow();
}

__attribute__((visibility("default"))) int ShowPrint()
{
    return showPreviewWindow();
}
}
