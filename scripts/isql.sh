#!/usr/bin/env bash
# Opens Tallyvo's database in isql-fb with the program's own Firebird configuration, so that it may
# run beside the program on the same file. Arguments go to isql-fb.
#
#   ./scripts/isql.sh [isql-fb options]
set -euo pipefail
source "$(dirname "$0")/lib/program-db.sh"
exec isql-fb "$@" "$database"
