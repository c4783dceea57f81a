#!/usr/bin/env bash
# The office set-up against the private test server: the new user owns the new database, the client
# file holds that user (never SYSDBA or its password) and is its owner's only, a second run keeps it.
set -euo pipefail
if [ -z "${TALLYVO_TEST_SERVER:-}" ]; then
  echo "no test server (scripts/test.sh starts one)"
  exit 77
fi
source_dir="$1"
export TALLYVO_PROGRAM="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

setup() {
  ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" TALLYVO_DB_USER=TALLYVO_OFFICE \
    "$source_dir/scripts/dbserver-setup.sh" "$TALLYVO_TEST_SERVER" "$work/office.fdb" "$work/dbconfig.txt"
}
setup >"$work/out" 2>&1 || { cat "$work/out"; fail "the set-up failed"; }
grep -q "Administrator SA password of the new database: " "$work/out" || fail "no SA password printed"
[ "$(stat -c %a "$work/dbconfig.txt")" = 600 ] || fail "dbconfig.txt is readable by others"
grep -qx "User_Name=TALLYVO_OFFICE" "$work/dbconfig.txt" || fail "the client is not Tallyvo's user"
grep -qF "$TALLYVO_TEST_SERVER_PASSWORD" "$work/dbconfig.txt" && fail "SYSDBA's password reached the client file"
grep -qi "sysdba" "$work/dbconfig.txt" && fail "SYSDBA named in the client file"
password="$(sed -n 's/^Password=//p' "$work/dbconfig.txt")"

owner="$(printf 'SELECT TRIM(MON$OWNER) FROM MON$DATABASE;\nSELECT COUNT(*) FROM EMPLOYEE;\n' |
  ISC_USER=TALLYVO_OFFICE ISC_PASSWORD="$password" isql-fb -q "$TALLYVO_TEST_SERVER:$work/office.fdb" 2>&1)"
echo "$owner" | grep -qx "TALLYVO_OFFICE *" || fail "the database is not owned by TALLYVO_OFFICE: $owner"

before="$(cat "$work/dbconfig.txt")"
setup >"$work/out2" 2>&1 && fail "a second run overwrote the client file"
[ "$(cat "$work/dbconfig.txt")" = "$before" ] || fail "the client file changed"
echo "ok"
