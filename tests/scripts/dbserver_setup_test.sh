#!/usr/bin/env bash
# The office set-up against the private test server: the owner owns the new database, the clerks'
# file holds the clerks' user and its role (never the owner, SYSDBA or their passwords), the
# administrator's file the owner, both their owner's only, a second run keeps them. As the clerks'
# user isql is refused every change of structure or rights, the password hashes and the log-in
# story's deletion; the backup as the owner restores; a database an earlier set-up made, whose
# clients connected as the owner, is brought up to date and its clerks then connect with their role.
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
server="$TALLYVO_TEST_SERVER"

setup() { # files... (the clerks' file, the administrator's)
  ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK \
    "$source_dir/scripts/dbserver-setup.sh" "$server" "$work/office.fdb" "$@"
}
value() { sed -n "s/^$2=//p" "$1"; }
as() { # file statements: isql as the file's user (and role), its output and errors
  local role=()
  [ -z "$(value "$1" RoleName)" ] || role=(-r "$(value "$1" RoleName)")
  printf '%s\n' "$2" | ISC_USER="$(value "$1" User_Name)" ISC_PASSWORD="$(value "$1" Password)" \
    isql-fb -q "${role[@]}" "$(value "$1" Database)" 2>&1 || true # a refusal is what some calls look for
}

setup "$work/dbconfig.txt" >"$work/out" 2>&1 || { cat "$work/out"; fail "the set-up failed"; }
grep -q "Administrator SA password of the new database: " "$work/out" || fail "no SA password printed"
for f in dbconfig.txt dbadmin.txt; do
  [ "$(stat -c %a "$work/$f")" = 600 ] || fail "$f is readable by others"
  grep -qF "$TALLYVO_TEST_SERVER_PASSWORD" "$work/$f" && fail "SYSDBA's password reached $f"
  grep -qi "sysdba" "$work/$f" && fail "SYSDBA named in $f"
done
clerks="$work/dbconfig.txt" owner="$work/dbadmin.txt"
grep -qx "User_Name=TALLYVO_OFFICE_CLERK" "$clerks" || fail "the clerks' file is not the clerks' user"
grep -qx "RoleName=TALLYVO_CLIENT" "$clerks" || fail "the clerks' file names no role"
grep -qx "User_Name=TALLYVO_OFFICE" "$owner" || fail "the administrator's file is not the owner"
grep -qF "$(value "$owner" Password)" "$clerks" && fail "the owner's password reached the clerks' file"

out="$(as "$owner" 'SELECT TRIM(MON$OWNER) FROM MON$DATABASE;')"
echo "$out" | grep -qx "TALLYVO_OFFICE *" || fail "the database is not owned by TALLYVO_OFFICE: $out"

# The clerks' user works with the program's tables, and with nothing else.
out="$(as "$clerks" "SELECT 'rows:' || COUNT(*) FROM EMPLOYEE;
INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, SYS_NO) VALUES ('2024/01/01 00:00:00', 'X', 0);
UPDATE BANK_ACCOUNT SET NOW_AMT = NOW_AMT WHERE 1 = 0;
COMMIT;")"
echo "$out" | grep -q "rows:1" || fail "the clerks' user cannot read the program's tables: $out"
echo "$out" | grep -qi "no permission\|error" && fail "the clerks' user was refused plain work: $out"
refused=(
  "CREATE TABLE X_NEW (A INTEGER)"
  "ALTER TABLE EMPLOYEE ADD X_NEW INTEGER"
  "DROP TABLE LOGIN_STORY"
  "CREATE TRIGGER X_TRG FOR BANK_ACCOUNT BEFORE UPDATE AS BEGIN END"
  "CREATE PROCEDURE X_PROC AS BEGIN END"
  "GRANT ALL ON EMPLOYEE TO USER TALLYVO_OTHER"
  "GRANT TALLYVO_CLIENT TO USER TALLYVO_OTHER"
  "DELETE FROM UPGRADE_STAMP"
  "CREATE GLOBAL TEMPORARY TABLE TMP_9999999 (A INTEGER)"
)
for sql in "${refused[@]}"; do
  out="$(as "$clerks" "SET BAIL ON; $sql; COMMIT;")"
  echo "$out" | grep -qi "no permission\|unsuccessful metadata update\|not have\|Statement failed" ||
    fail "the clerks' user was not refused: $sql: $out"
done
out="$(as "$owner" "SELECT 'left:' || COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME IN ('X_NEW', 'TMP_9999999');
SELECT 'stamp:' || COUNT(*) FROM UPGRADE_STAMP;")"
echo "$out" | grep -q "left:0" || fail "a refused table exists: $out"
echo "$out" | grep -q "stamp:1" || fail "the stamp went: $out"

# The backup as the owner, with the owner's file, restores.
TALLYVO_BIN="$(dirname "$TALLYVO_PROGRAM")" "$source_dir/scripts/backup.sh" "$work/office.fbk" "$owner" \
  >"$work/backup" 2>&1 || { cat "$work/backup"; fail "the backup as the owner"; }
ISC_USER=TALLYVO_OFFICE ISC_PASSWORD="$(value "$owner" Password)" \
  gbak -c "$work/office.fbk" "$server:$work/restored.fdb" >"$work/restore" 2>&1 ||
  { cat "$work/restore"; fail "the backup does not restore"; }
out="$(printf "SELECT 'rows:' || COUNT(*) FROM EMPLOYEE;\n" | ISC_USER=TALLYVO_OFFICE \
  ISC_PASSWORD="$(value "$owner" Password)" isql-fb -q "$server:$work/restored.fdb" 2>&1)"
echo "$out" | grep -q "rows:1" || fail "the restored database: $out"

before="$(cat "$clerks" "$owner")"
setup "$clerks" >"$work/out2" 2>&1 && fail "a second run overwrote the files"
[ "$(cat "$clerks" "$owner")" = "$before" ] || fail "the files changed"

# A database as an earlier version left it: no role, clients connecting as the owner, an older stamp.
# Dropping the role is a change of structure, which takes the stamp away: the older one is written after it.
as "$owner" "REVOKE TALLYVO_CLIENT FROM USER TALLYVO_OFFICE_CLERK;
DROP ROLE TALLYVO_CLIENT;
COMMIT;
INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('OLD1', 'kept');
DELETE FROM UPGRADE_STAMP;
INSERT INTO UPGRADE_STAMP (STAMP) VALUES ('older/0.9.0.0/---');
COMMIT;" >/dev/null
out="$(as "$clerks" "SELECT COUNT(*) FROM CUSTOMER;")"
echo "$out" | grep -qi "no permission" || fail "the clerks' user reads without the role: $out"
TALLYVO_EXISTING=1 TALLYVO_DB_PASSWORD="$(value "$owner" Password)" \
  setup "$work/moved-dbconfig.txt" "$work/moved-dbadmin.txt" >"$work/out3" 2>&1 ||
  { cat "$work/out3"; fail "the set-up of an existing database"; }
grep -q "已更新：版本 0.9.0.0 → " "$work/out3" || fail "the existing database was not brought up to date: $(cat "$work/out3")"
out="$(as "$work/moved-dbconfig.txt" "SELECT 'kept:' || CORP_NAME FROM CUSTOMER WHERE CORP_ID = 'OLD1';")"
echo "$out" | grep -q "kept:kept" || fail "the clerks do not see the older database's rows: $out"
echo "ok"
