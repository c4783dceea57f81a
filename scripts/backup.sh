#!/usr/bin/env bash
# Backs Tallyvo's database up with gbak and the program's own Firebird configuration, so that it
# may run while the program is open. The backup holds every record and the password hashes: it is
# written readable only by its owner. The server backs up for the database owner only: the owner's
# file (ADMIN-FILE, default dbadmin.txt beside the program, as the set-up wrote it) names the
# database, user and password; without one, the program's own connection is used.
#
#   ./scripts/backup.sh BACKUP-FILE [ADMIN-FILE]
set -euo pipefail
target="${1:-}"
[ -n "$target" ] || { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }
source "$(dirname "$0")/lib/program-db.sh"
admin="${2:-$bin/dbadmin.txt}"
if [ -n "${2:-}" ] && [ ! -f "$admin" ]; then
  echo "$admin is missing" >&2
  exit 1
fi
if [ -f "$admin" ]; then
  admin_value() { plain_text "$admin" | sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" | sed 's/[[:space:]]*$//' | tail -n 1; }
  database="$(admin_value Database)"
  ISC_USER="$(admin_value User_Name)"
  ISC_PASSWORD="$(admin_value Password)"
  export ISC_USER ISC_PASSWORD
  [ -n "$database" ] && [ -n "$ISC_USER" ] || { echo "$admin names no Database or User_Name" >&2; exit 1; }
fi
umask 077
exec gbak -b "$database" "$target"
