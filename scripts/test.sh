#!/usr/bin/env bash
# Installs the packages, builds, and runs every test; the multi-user tests use a private Firebird
# server of this run (scripts/fbserver.sh). Nothing outside the run's scratch folder is written,
# and the machine's own Firebird server is left alone. Only the package installation needs root.
#   JOBS=3 ./scripts/test.sh     (parallel build and test jobs; default: all processors)
#   ./scripts/test.sh -R Sale    (arguments go to ctest: a part of the suite)
set -euo pipefail
self="$(realpath "$0")"
cd "$(dirname "$self")/.."
export JOBS="${JOBS:-$(nproc)}"

if [ "${1:-}" != --in-run ]; then
  ./scripts/build.sh
  export TALLYVO_CTEST_ARGS="$*"
  run="$(mktemp -d "${TMPDIR:-/tmp}/tallyvo-run-XXXXXX")"
  trap 'rm -rf "$run"' EXIT
  mkdir -p "$run/log"
  # The Firebird engine writes its log to a fixed system folder; as root the run sees its own
  # folder there instead, through a private mount namespace. Other users cannot write it anyway.
  if [ "$(id -u)" -eq 0 ] && [ -d /var/log/firebird ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    unshare --mount --propagation private \
      bash -c 'mount --bind "$1/log" /var/log/firebird && exec "$2" --in-run "$1"' bash "$run" "$self"
  else
    "$self" --in-run "$run"
  fi
  exit
fi

run="$2"
mkdir -p "$run/tmp" "$run/lock"
# Test databases and the embedded engine's locks stay in the run's folder.
export TMPDIR="$run/tmp" FIREBIRD_LOCK="$run/lock"
server="$(./scripts/fbserver.sh start "$run/fbserver" "$run/tmp")"
trap './scripts/fbserver.sh stop "$run/fbserver"' EXIT
export TALLYVO_TEST_SERVER="$server"
TALLYVO_TEST_SERVER_PASSWORD="$(cat "$run/fbserver/password")"
export TALLYVO_TEST_SERVER_PASSWORD
# shellcheck disable=SC2086 # the caller's ctest arguments, split as typed
ctest --test-dir build --output-on-failure -j "$JOBS" ${TALLYVO_CTEST_ARGS:-}
