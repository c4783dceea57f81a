// The update program. Until its update check exists it says so and exits with failure.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "Tidelark: update checking is not available in this build\n");
    return 1;
}
