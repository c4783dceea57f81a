#!/usr/bin/env bash
# Installs the packages and builds everything into build/ (JOBS parallel jobs, default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
ninja -C build -j "${JOBS:-$(nproc)}" "$@"
