// Writes the laid-out template of every registered report into a folder (the source tree's rtm/),
// for the reports that have none yet or, with --all, for every one.
#include "core/report/ReportDescription.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--all]\n", argv[0]);
        return 2;
    }
    const QDir dir(args[1]);
    const bool all = args.contains(QStringLiteral("--all"));
    for (const core::ReportDescription* report : core::registeredReports()) {
        if (report->layout.columns.empty())
            continue;
        std::map<QString, const core::ReportLayout*> layouts{{report->number, &report->layout}};
        for (const auto& [name, layout] : report->variants)
            layouts[name] = &layout;
        for (const auto& [name, layout] : layouts) {
            QFile file(dir.filePath(name + QStringLiteral(".rtm")));
            if (file.exists() && !all)
                continue;
            if (!file.open(QIODevice::WriteOnly) || file.write(core::reportTemplate(*report, *layout)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
            std::printf("%s\n", qPrintable(file.fileName()));
        }
    }
    return 0;
}
