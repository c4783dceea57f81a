#!/usr/bin/env bash
# Installs the packages, builds, starts a Firebird server for the multi-user tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
export TALLYVO_TEST_SERVER=127.0.0.1
export TALLYVO_TEST_SERVER_PASSWORD="${TALLYVO_TEST_SERVER_PASSWORD:-tallyvo-ci}"
./scripts/fbserver.sh start "$TALLYVO_TEST_SERVER_PASSWORD"
trap './scripts/fbserver.sh stop' EXIT
ctest --test-dir build --output-on-failure -j "$(nproc)"
