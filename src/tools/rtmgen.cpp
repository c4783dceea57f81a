// Writes the printed documents' and labels' templates into a program folder's rtm/ at build time.
#include "platform/Errors.h"
#include "preview/Template.h"
#include "tools/Labels.h"
#include "tools/PrintLayouts.h"

#include <QDir>
#include <cstdio>

// Creates the target folder, then saves one .rtm for each layout in tools::printLayouts() and one
// for the labels. The first platform::Error ends the run with 1 and leaves the templates saved
// before it; a wrong argument count gives 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rtmgen <rtm folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    try {
        for (const tools::PrintLayout& layout : tools::printLayouts())
            vellumry::saveTemplate(tools::layoutTemplate(layout), dir + '/' + layout.templateName() + ".rtm");
        vellumry::saveTemplate(tools::labelTemplate(), dir + '/' + tools::kLabelTemplate + ".rtm");
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
