// The report preview library. Until its forms exist it says so instead of pretending to preview.
#include <cstdio>

extern "C" {

__attribute__((visibility("default"))) int ShowPreview()
{
    std::fprintf(stderr, "Vellumry: report preview is not available in this build\n");
    return 0;
}

__attribute__((visibility("default"))) int ShowPrint()
{
    std::fprintf(stderr, "Vellumry: report printing is not available in this build\n");
    return 0;
}
}
