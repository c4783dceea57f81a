#!/usr/bin/env bash
# The code checks that run beside the test suite: the format, clang-tidy (bugprone, performance)
# and the whole suite again under the address and undefined-behaviour sanitizers.
#   check.sh [format|tidy|sanitize]...   (all three without arguments)
#   JOBS=3 limits the parallel jobs; TIDY_CHECKS adds to the checks of .clang-tidy ("-name" leaves one out).
set -euo pipefail
cd "$(dirname "$0")/.."
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(format tidy sanitize)
jobs="${JOBS:-$(nproc)}"

for step in "${steps[@]}"; do
  case "$step" in
  format)
    echo "== format"
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    ;;
  tidy)
    echo "== clang-tidy"
    [ -f build/compile_commands.json ] || cmake -S . -B build -G Ninja >/dev/null
    # Generated sources (moc, resources) must exist before they are analysed with their users.
    ninja -C build -j "$jobs" >/dev/null
    # clang does not know GCC's -fno-gnu-unique; the analysis reads a copy of the commands without it.
    mkdir -p build/tidy
    sed 's/ -fno-gnu-unique//g' build/compile_commands.json >build/tidy/compile_commands.json
    run-clang-tidy -quiet -p build/tidy -j "$jobs" -header-filter="$(pwd)/(src|tests|bench)/" \
      ${TIDY_CHECKS:+-checks="$TIDY_CHECKS"} \
      "$(pwd)/(src|tests|bench)/.*\.cpp$" >build/clang-tidy.log 2>&1 || {
      grep -E "(warning|error):" build/clang-tidy.log | sort -u | head -100
      echo "clang-tidy found faults (build/clang-tidy.log)" >&2
      exit 1
    }
    ;;
  sanitize)
    echo "== sanitizer build and suite"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DTALLYVO_SANITIZE=ON >/dev/null
    ninja -C build-asan -j "$jobs"
    # Leaks are not checked: the Firebird client and Qt keep process-lifetime allocations.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 [format|tidy|sanitize]..." >&2
    exit 2
    ;;
  esac
done
