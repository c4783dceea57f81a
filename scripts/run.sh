#!/usr/bin/env bash
# Builds what running Tallyvo needs (not the tests) and starts it.
# With a dbconfig.txt that names a server ("host:path") the program simply connects there.
# Otherwise it opens build/bin/data/Dunmorel.fdb through the embedded engine, creating it on the
# first start as Tallyvo's own database user, and prints the new SA password once.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
echo "== Installing missing packages (needs root or sudo only when something is missing)"
./scripts/setup.sh
echo "== Building the program in build/ (the tests are not built; the first build takes a while)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
ninja -C build -j "${JOBS:-$(nproc)}" program

# Files that hold a password are for their owner's eyes only.
for f in "$bin/dbconfig.txt" "$bin/dbdefaults.ini" "$bin/data/admin-password.txt"; do
  [ -f "$f" ] && chmod go-rwx "$f"
done

database=""
if [ -f "$bin/dbconfig.txt" ]; then
  database="$(sed -n 's/^[[:space:]]*[Dd][Aa][Tt][Aa][Bb][Aa][Ss][Ee][[:space:]]*=[[:space:]]*//p' "$bin/dbconfig.txt" | tr -d '\r')"
  database="${database%%$'\n'*}"
fi
# "host:path" (not a one-letter drive) or "inet://" names a server: nothing is created here.
if [[ "$database" =~ ^inet[46]?:// || "$database" =~ ^[^/:]{2,}(/[0-9]+)?: ]]; then
  echo "== Connecting to the database server named in $bin/dbconfig.txt: $database"
else
  local_db="${database:-$PWD/$bin/data/Dunmorel.fdb}"
  if [ ! -f "$local_db" ]; then
    echo "== Creating the database $local_db"
    pwfile="$bin/data/admin-password.txt"
    if [ -n "${TALLYVO_ADMIN_PASSWORD:-}" ]; then
      password="$TALLYVO_ADMIN_PASSWORD"
    else
      password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-16)"
      (umask 077 && printf '%s\n' "$password" >"$pwfile")
      echo "Administrator SA password: $password (kept in $pwfile, readable only by you)"
    fi
    TALLYVO_ADMIN_PASSWORD="$password" "$bin/tallyvo" --create-db "$local_db"
  fi
  if [ ! -f "$bin/dbconfig.txt" ]; then
    # A path without a host opens through the embedded engine: no server needed on one machine.
    (umask 077 && printf 'Database=%s\nUser_Name=TALLYVO\nSQLDialect=3\nServerCharSet=UTF8\n' "$local_db" \
      >"$bin/dbconfig.txt")
  fi
fi
echo "== Starting $bin/tallyvo"
exec "$bin/tallyvo" "$@"
