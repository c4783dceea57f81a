#!/usr/bin/env bash
# Backs Tallyvo's database up with gbak and the program's own Firebird configuration, so that it
# may run while the program is open. The backup holds every record and the password hashes: it is
# written readable only by its owner.
#
#   ./scripts/backup.sh BACKUP-FILE
set -euo pipefail
target="${1:-}"
[ -n "$target" ] || { sed -n '2,6s/^# \{0,1\}//p' "$0" >&2; exit 2; }
source "$(dirname "$0")/lib/program-db.sh"
umask 077
exec gbak -b "$database" "$target"
