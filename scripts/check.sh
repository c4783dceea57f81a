#!/usr/bin/env bash
# The code checks that run beside the test suite: the format, clang-tidy (bugprone, performance)
# and test programs again under the address and undefined-behaviour sanitizers.
#   check.sh [format|tidy|sanitize]...   (all three without arguments)
#   JOBS=3 limits the parallel jobs; TIDY_CHECKS adds to the checks of .clang-tidy ("-name" leaves one out).
#   TIDY_BASE=<commit> analyses the sources changed since that commit (default: the commit in
#     .ci/tidy-base, the last one a whole pass found clean); TIDY_BASE=all analyses every source.
#   SANITIZE_TESTS=<regex> names the test programs run under the sanitizers (default: the window-free
#     programs and the data, database and document engines, where memory faults would hide);
#     SANITIZE_TESTS=all runs the whole suite.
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
    # A whole pass takes over half an hour of eight processors, so CI analyses what changed since
    # the last clean whole pass: each changed source, and the source beside each changed header.
    base="${TIDY_BASE:-$(cat .ci/tidy-base)}"
    files="$(pwd)/(src|tests|bench)/.*\.cpp$"
    if [ "$base" != all ]; then
      if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
        echo "clang-tidy: base $base is not in this checkout; analysing every source"
      else
        mapfile -t changed < <(git diff --name-only "$base" -- 'src/*' 'tests/*' 'bench/*' |
          sed -n 's/\.h$/.cpp/; /\.cpp$/p' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
        echo "clang-tidy: ${#changed[@]} sources changed since ${base:0:12}"
        [ ${#changed[@]} -eq 0 ] && continue
        files="$(printf '%s\n' "${changed[@]}" | sed 's|^|'"$(pwd)"'/|; s/[.+]/\\&/g' | paste -sd'|')"
        files="^($files)$"
      fi
    fi
    run-clang-tidy -quiet -p build/tidy -j "$jobs" -header-filter="$(pwd)/(src|tests|bench)/" \
      ${TIDY_CHECKS:+-checks="$TIDY_CHECKS"} \
      "$files" >build/clang-tidy.log 2>&1 || {
      grep -E "(warning|error):" build/clang-tidy.log | sort -u | sed -n 1,100p
      echo "clang-tidy found faults (build/clang-tidy.log)" >&2
      exit 1
    }
    ;;
  sanitize)
    echo "== sanitizer build and suite"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DTALLYVO_SANITIZE=ON >/dev/null
    tests="${SANITIZE_TESTS:-test_platform_(data|db|text|signals)|test_core(_document|_ledger|_pricing|_upgrade)?|test_schema}"
    if [ "$tests" = all ]; then
      ninja -C build-asan -j "$jobs"
      tests=.
    else
      # Only the chosen programs and what they link are built: a fraction of a whole build.
      # A program run as several shards is one target: its entries end in _<shard>.
      mapfile -t targets < <(ctest --test-dir build-asan -N | sed -n 's/^ *Test *#[0-9]*: *//p' |
        grep -E "^($tests|test_fixture_db)(_[0-9]+)?$" | sed -E 's/_[0-9]+$//' | sort -u)
      ninja -C build-asan -j "$jobs" "${targets[@]}"
      tests="^($tests)(_[0-9]+)?$"
    fi
    # Leaks are not checked: the Firebird client and Qt keep process-lifetime allocations.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest --test-dir build-asan --output-on-failure -j "$jobs" -R "$tests"
    ;;
  *)
    echo "usage: $0 [format|tidy|sanitize]..." >&2
    exit 2
    ;;
  esac
done
