#!/usr/bin/env bash
# Builds the Debian package of the programs for clerks' PCs: build/package/tallyvo_<version>_<arch>.deb
# (or into the folder given as the first argument). Install it with `sudo apt install ./tallyvo_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/package}")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
ninja -C build -j "${JOBS:-$(nproc)}" program
mkdir -p "$out"
cpack --config build/CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
ls "$out"/tallyvo_*.deb
