// A run-time library for the loader tests. Its load and unload are counted in the file named by
// TALLYVO_TESTLIB_LOG, so a test can see that the host really unloaded it.
#include "platform/Errors.h"
#include "platform/ui/Dispatcher.h"

#include <cstdio>
#include <cstdlib>

namespace {
void note(const char* what)
{
    if (const char* path = std::getenv("TALLYVO_TESTLIB_LOG"))
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", what);
            std::fclose(f);
        }
}

struct Lifetime {
    Lifetime() { note("load"); }
    ~Lifetime() { note("unload"); }
} lifetime;
} // namespace

extern "C" {

__attribute__((visibility("default"))) int ShowForm()
{
    return ui::guardExport([] { return 42; });
}

__attribute__((visibility("default"))) int Throws()
{
    return ui::guardExport([]() -> int { throw platform::Error(QStringLiteral("library failed inside")); }, -7);
}
}
