#!/usr/bin/env bash
# Sets up Tallyvo on a Firebird server for an office: creates Tallyvo's own database user, lets it
# create databases, and creates the database owned by that user (never by SYSDBA).
#
#   ISC_PASSWORD=<SYSDBA password> ./scripts/dbserver-setup.sh HOST[/PORT] [PATH-ON-SERVER] [CONFIG-FILE]
#
# PATH-ON-SERVER defaults to /var/lib/firebird/3.0/data/Dunmorel.fdb. Without ISC_PASSWORD the
# SYSDBA password is asked for. TALLYVO_DB_USER (default TALLYVO) and TALLYVO_DB_PASSWORD (default:
# a new random one) name the user; TALLYVO_ADMIN_PASSWORD the SA password of the new database
# (default: a new random one, printed once). The client configuration is written to CONFIG-FILE
# (default build/bin/dbconfig.txt, never overwritten), readable only by its owner: each clerk's
# ~/.config/tallyvo/dbconfig.txt. A second run gives the user a new password. TALLYVO_PROGRAM
# names another build of the program. Passwords go through standard input and the environment only.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

server="${1:-}"
[ -n "$server" ] || { sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2; }
path="${2:-/var/lib/firebird/3.0/data/Dunmorel.fdb}"
config="${3:-$here/build/bin/dbconfig.txt}"
user="${TALLYVO_DB_USER:-TALLYVO}"
program="${TALLYVO_PROGRAM:-$here/build/bin/tallyvo}"
if [ ! -x "$program" ] && [ -z "${TALLYVO_PROGRAM:-}" ]; then
  echo "== Building Tallyvo (./scripts/build.sh program)"
  "$here/scripts/build.sh" program
fi
[ -x "$program" ] || { echo "$program is not a program" >&2; exit 1; }
[[ "$user" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || { echo "TALLYVO_DB_USER must be a plain name" >&2; exit 2; }
[ "${user^^}" != SYSDBA ] || { echo "Tallyvo's database user must not be SYSDBA" >&2; exit 2; }
if [ -e "$config" ]; then
  echo "$config exists already; give another file as the third argument" >&2
  exit 2
fi

random_password() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20; }
sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

if [ -z "${ISC_PASSWORD:-}" ]; then
  read -r -s -p "SYSDBA password of $server: " ISC_PASSWORD
  echo
fi
user_password="${TALLYVO_DB_PASSWORD:-$(random_password)}"
admin_password="${TALLYVO_ADMIN_PASSWORD:-$(random_password)}"

# User management needs an attachment to some database of the server: a scratch one, dropped at once.
scratch="$(dirname "$path")/tallyvo-setup-$$.fdb"
echo "== Creating the database user $user on $server"
{
  printf 'SET BAIL ON;\n'
  printf 'CREATE DATABASE %s USER %s PASSWORD %s;\n' "$(sql_text "$server:$scratch")" "'SYSDBA'" "$(sql_text "$ISC_PASSWORD")"
  printf 'CREATE OR ALTER USER %s PASSWORD %s USING PLUGIN Srp;\n' "$user" "$(sql_text "$user_password")"
  printf 'GRANT CREATE DATABASE TO USER %s;\n' "$user"
  printf 'COMMIT;\nDROP DATABASE;\n'
} | env -u ISC_USER -u ISC_PASSWORD isql-fb -q

echo "== Creating $server:$path, owned by $user"
TALLYVO_DB_USER="$user" TALLYVO_DB_PASSWORD="$user_password" TALLYVO_ADMIN_PASSWORD="$admin_password" \
  "$program" --create-db "$server:$path"

mkdir -p "$(dirname "$config")"
(umask 077 && printf 'Database=%s\nUser_Name=%s\nPassword=%s\nSQLDialect=3\nServerCharSet=UTF8\n' \
  "$server:$path" "$user" "$user_password" >"$config")
echo "== Client configuration written to $config (readable only by you): on each clerk's PC it goes to"
echo "   ~/.config/tallyvo/dbconfig.txt (mode 600), or beside the program of a client built from a checkout"
if [ -z "${TALLYVO_ADMIN_PASSWORD:-}" ]; then
  echo "Administrator SA password of the new database: $admin_password"
fi
