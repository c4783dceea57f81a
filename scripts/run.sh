#!/usr/bin/env bash
# Builds Tallyvo and starts it on the embedded database beside the program, creating it when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
bin=build/bin
if [ ! -f "$bin/data/Dunmorel.fdb" ]; then
  pwfile="$bin/data/admin-password.txt"
  if [ -n "${TALLYVO_ADMIN_PASSWORD:-}" ]; then
    password="$TALLYVO_ADMIN_PASSWORD"
  else
    password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | head -c 16)"
    (umask 077 && printf '%s\n' "$password" > "$pwfile")
    echo "Administrator SA password: $password (kept in $pwfile, readable only by you)"
  fi
  TALLYVO_ADMIN_PASSWORD="$password" "$bin/tallyvo" --create-db "$PWD/$bin/data/Dunmorel.fdb"
fi
if [ ! -f "$bin/dbconfig.txt" ]; then
  # A path without a host opens through the embedded engine: no server needed on one machine.
  printf 'Database=%s\nUser_Name=SYSDBA\nPassword=\nSQLDialect=3\nServerCharSet=UTF8\n' "$PWD/$bin/data/Dunmorel.fdb" > "$bin/dbconfig.txt"
fi
exec "$bin/tallyvo" "$@"
