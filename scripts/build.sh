#!/usr/bin/env bash
# Installs the packages and builds everything into build/ (JOBS parallel jobs, default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths below the checkout hash alike in the compiler cache, so another checkout of the same tree
# (the office set-up's test, a second clone) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
ninja -C build -j "${JOBS:-$(nproc)}" "$@"
