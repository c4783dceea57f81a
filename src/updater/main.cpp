#include "platform/ui/Dispatcher.h"
#include "updater/FrmTidelark.h"

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tidelark"));
    updater::TFormTidelark window(QApplication::arguments().mid(1));
    if (!window.registered())
        return 0; // another update program of this installation is at work
    window.show();
    return QApplication::exec();
}
