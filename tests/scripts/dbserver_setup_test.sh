#!/usr/bin/env bash
# The office set-up against the private test server, from a fresh checkout whose program the set-up
# builds: the owner owns the new database, the clerks'
# file holds the clerks' user and its role (never the owner, SYSDBA or their passwords), the
# administrator's file the owner, both their owner's only, a second run keeps them. As the clerks'
# user isql is refused every change of structure or rights, the password hashes and the log-in
# story's deletion, and may change a password or a right only after a log-in that allows it; the backup as the owner restores;
# the obvious mistakes with the set-up and the backup are told plainly and change nothing; a database an earlier set-up made, whose
# clients connected as the owner, is brought up to date and its clerks then connect with their role.
# A run that gives the owner a new password, stopped or complete, ends by saying so and naming the
# files that still hold the old one: the administrator's and the README's nightly backup's.
# A file that cannot be written stops the run before the server changes; one that still fails once
# the server holds its password leaves that password shown, and no file named as holding it.
set -euo pipefail
if [ -z "${TALLYVO_TEST_SERVER:-}" ]; then
  echo "no test server (scripts/test.sh starts one)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
server="$TALLYVO_TEST_SERVER"

# The steps run as the README gives them, on a fresh checkout of this tree: no program built, so
# the set-up builds it, and the backup uses that checkout's program folder.
source_dir="$work/checkout"
mkdir "$source_dir"
if git -C "$1" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$1" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
    tar -xf - -C "$source_dir"
else
  tar -C "$1" --exclude=./build --exclude='./build-*' -cf - . | tar -xf - -C "$source_dir"
fi
[ ! -e "$source_dir/build" ] || fail "the checkout holds a build"
unset TALLYVO_PROGRAM TALLYVO_BIN

setup() { # files... (the clerks' file, the administrator's)
  ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK \
    "$source_dir/scripts/dbserver-setup.sh" "$server" "$work/office.fdb" "$@"
}
value() { sed -n "s/^$2=//p" "$1"; }
# The file the README's nightly backup line reads the owner's password from.
backup_env="$(grep -A1 -x ' *# /etc/cron.d/tallyvo-backup' "$source_dir/README.md" | tail -n 1 | grep -o ' \. [^ ]*' | cut -c4-)"
[ -n "$backup_env" ] || fail "no nightly backup line with an env file in the README"
# shellcheck disable=SC2088 # the message names the administrator's file as the README does
renewed() { # output [where the new password is]: its last line says the owner's is new, and what holds the old one
  local last
  last="$(tail -n 1 "$1")"
  grep -qF "擁有者 TALLYVO_OFFICE 的密碼已換成" <<<"$last" && grep -qF "${2:-}" <<<"$last" &&
    grep -qF "~/.config/tallyvo/dbadmin.txt" <<<"$last" && grep -qF "$backup_env" <<<"$last"
}
as() { # file statements: isql as the file's user (and role), its output and errors
  local role=()
  [ -z "$(value "$1" RoleName)" ] || role=(-r "$(value "$1" RoleName)")
  printf '%s\n' "$2" | ISC_USER="$(value "$1" User_Name)" ISC_PASSWORD="$(value "$1" Password)" \
    isql-fb -q "${role[@]}" "$(value "$1" Database)" 2>&1 || true # a refusal is what some calls look for
}

# Its build reuses the compiler cache of the tree's own build: scripts/build.sh hashes paths below
# each checkout alike.
unset CCACHE_BASEDIR CCACHE_NOHASHDIR
setup "$work/dbconfig.txt" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "the set-up failed"; }
grep -q "== Building Tallyvo" "$work/out" || fail "the set-up did not build the program: $(cat "$work/out")"
[ -x "$source_dir/build/bin/tallyvo" ] || fail "the set-up built no program"
grep -q "Administrator SA password of the new database: " "$work/out" || fail "no SA password printed"
grep -q "密碼已換成" "$work/out" && fail "a new owner was told its password changed: $(cat "$work/out")"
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
grep -qx "TALLYVO_OFFICE *" <<<"$out" || fail "the database is not owned by TALLYVO_OFFICE: $out"

# The clerks' user works with the program's tables, and with nothing else.
out="$(as "$clerks" "SELECT 'rows:' || COUNT(*) FROM EMPLOYEE;
INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, SYS_NO) VALUES ('2024/01/01 00:00:00', 'X', 0);
UPDATE BANK_ACCOUNT SET NOW_AMT = NOW_AMT WHERE 1 = 0;
COMMIT;")"
grep -q "rows:1" <<<"$out" || fail "the clerks' user cannot read the program's tables: $out"
grep -qi "no permission\|error" <<<"$out" && fail "the clerks' user was refused plain work: $out"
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
  grep -qi "no permission\|unsuccessful metadata update\|not have\|Statement failed" <<<"$out" ||
    fail "the clerks' user was not refused: $sql: $out"
done
out="$(as "$owner" "SELECT 'left:' || COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME IN ('X_NEW', 'TMP_9999999');
SELECT 'stamp:' || COUNT(*) FROM UPGRADE_STAMP;")"
grep -q "left:0" <<<"$out" || fail "a refused table exists: $out"
grep -q "stamp:1" <<<"$out" || fail "the stamp went: $out"

# The backup as the owner, with the owner's file, restores, from the checkout's program folder.
"$source_dir/scripts/backup.sh" "$work/office.fbk" "$owner" \
  >"$work/backup" 2>&1 || { cat "$work/backup"; fail "the backup as the owner"; }
ISC_USER=TALLYVO_OFFICE ISC_PASSWORD="$(value "$owner" Password)" \
  gbak -c "$work/office.fbk" "$server:$work/restored.fdb" >"$work/restore" 2>&1 ||
  { cat "$work/restore"; fail "the backup does not restore"; }
out="$(printf "SELECT 'rows:' || COUNT(*) FROM EMPLOYEE;\n" | ISC_USER=TALLYVO_OFFICE \
  ISC_PASSWORD="$(value "$owner" Password)" isql-fb -q "$server:$work/restored.fdb" 2>&1)"
grep -q "rows:1" <<<"$out" || fail "the restored database: $out"

# The mistakes a person makes with the set-up and the backup end with a plain sentence of what to do,
# never the tool's text; nothing on the server or in the files changes.
mkdir "$work/clerk-bin"
cp "$clerks" "$work/clerk-bin/dbconfig.txt"
sed 's/^Password=.*/Password=wrong/' "$owner" >"$work/wrong-dbadmin.txt"
printf 'older backup\n' >"$work/kept.fbk"
# Nothing can be made below a regular file, not even by root.
printf 'a file, not a folder\n' >"$work/plain"
setup_as="ISC_PASSWORD=$TALLYVO_TEST_SERVER_PASSWORD TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK $source_dir/scripts/dbserver-setup.sh $server"
setup_new="ISC_PASSWORD=$TALLYVO_TEST_SERVER_PASSWORD TALLYVO_DB_USER=TALLYVO_NEVER TALLYVO_CLIENT_USER=TALLYVO_NEVER_CLERK $source_dir/scripts/dbserver-setup.sh $server"
mistakes=( # what | the command | what it must say
  "SYSDBA's wrong password|ISC_PASSWORD=wrong $source_dir/scripts/dbserver-setup.sh $server $work/new.fdb $work/m/c.txt|SYSDBA 的密碼不正確"
  "a server that is not there|ISC_PASSWORD=x $source_dir/scripts/dbserver-setup.sh 127.0.0.1/1 $work/new.fdb $work/m/c.txt|無法連線到 Firebird 伺服器 127.0.0.1"
  "a folder the server lacks|$setup_as $work/no-folder/new.fdb $work/m/c.txt|伺服器上沒有資料夾 $work/no-folder"
  "a database already there|$setup_as $work/office.fdb $work/m/c.txt|已經有資料庫"
  "an existing database that is not there|TALLYVO_EXISTING=1 $setup_as $work/gone.fdb $work/m/c.txt|伺服器上沒有資料庫 $work/gone.fdb"
  "a clerks' folder without the owner's file|TALLYVO_BIN=$work/clerk-bin $source_dir/scripts/backup.sh $work/kept.fbk|找不到擁有者的設定檔 $work/clerk-bin/dbadmin.txt"
  "an owner's file that is not there|TALLYVO_BIN=$work/clerk-bin $source_dir/scripts/backup.sh $work/kept.fbk $work/none.txt|找不到資料庫擁有者的設定檔 $work/none.txt"
  "a wrong password in the owner's file|$source_dir/scripts/backup.sh $work/kept.fbk $work/wrong-dbadmin.txt|資料庫使用者 TALLYVO_OFFICE 的密碼不正確"
  "the clerks' user as the owner|$source_dir/scripts/backup.sh $work/kept.fbk $clerks|TALLYVO_OFFICE_CLERK 不是資料庫的擁有者"
  "a backup folder that is not there|$source_dir/scripts/backup.sh $work/no-folder/b.fbk $owner|備份檔的資料夾 $work/no-folder 不存在"
  "a first run's administrator's file below a file|$setup_as $work/new.fdb $work/m/c.txt $work/plain/a/dbadmin.txt|無法寫入擁有者的設定檔 $work/plain/a/dbadmin.txt"
  "a first run's clerks' file below a file, for new users|$setup_new $work/new.fdb $work/plain/c.txt $work/m/a.txt|無法寫入店員的設定檔 $work/plain/c.txt"
  "a later run's administrator's file below a file|TALLYVO_EXISTING=1 $setup_as $work/office.fdb $work/m/c.txt $work/plain/a.txt|無法寫入擁有者的設定檔 $work/plain/a.txt"
  "one file for the clerks and the owner|TALLYVO_EXISTING=1 $setup_as $work/office.fdb $work/m/one.txt $work/m/../m/one.txt|不可是同一個檔案 $work/m/one.txt"
  "a later run's clerks' file below a file|TALLYVO_EXISTING=1 $setup_as $work/office.fdb $work/plain/m/c.txt $work/m/a.txt|無法寫入店員的設定檔 $work/plain/m/c.txt"
)
# Root writes in any folder whatever its bits: a folder shut by them stops only another user's run.
if [ "$(id -u)" != 0 ]; then
  mkdir -m 500 "$work/shut"
  mistakes+=("an administrator's file in a folder its user may not write|TALLYVO_EXISTING=1 $setup_as $work/office.fdb $work/m/c.txt $work/shut/dbadmin.txt|無法寫入擁有者的設定檔 $work/shut/dbadmin.txt")
fi
for mistake in "${mistakes[@]}"; do
  IFS='|' read -r what command said <<<"$mistake"
  if out="$(bash -c "$command" 2>&1 </dev/null)"; then
    fail "$what: the run went on: $out"
  fi
  grep -qF "$said" <<<"$out" || fail "$what: not said plainly: $out"
  grep -qi "gbak:\|Statement failed\|I/O error\|SQLSTATE" <<<"$out" && fail "$what: the tool's text: $out"
  [ ! -e "$work/m" ] || fail "$what: files were written"
done
[ "$(cat "$work/kept.fbk")" = "older backup" ] || fail "a failed backup took the older file"
[ -z "$(ls "$work"/*.part 2>/dev/null)" ] || fail "a failed backup left its part"
out="$(as "$clerks" "SELECT 'still:' || COUNT(*) FROM EMPLOYEE;")"
grep -q "still:1" <<<"$out" || fail "a mistaken set-up changed the clerks' password: $out"
out="$(as "$owner" "SELECT 'still:' || COUNT(*) FROM EMPLOYEE;")"
grep -q "still:1" <<<"$out" || fail "a mistaken set-up changed the owner's password: $out"
[ ! -e "$work/new.fdb" ] && [ -z "$(ls "$work"/tallyvo-setup-*.fdb 2>/dev/null)" ] || fail "a mistaken set-up made a database"
out="$(printf "SELECT 'made:' || COUNT(*) FROM SEC\$USERS WHERE SEC\$USER_NAME STARTING WITH 'TALLYVO_NEVER';\n" |
  ISC_USER=SYSDBA ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" isql-fb -q "$server:$work/office.fdb" 2>&1)"
grep -q "made:0" <<<"$out" || fail "a mistaken set-up made a user: $out"

# Passwords and rights: the clerks' user reads no hash and changes no right, no role and no log-in
# row by itself; a log-in on its connection (LOGIN_CHECK, as the program's log-in calls it) lets the
# employee change their own password, and an administrator's log-in the rights.
as "$owner" "INSERT INTO ORG_ITEM (ORG_ID, ORG_NAME) VALUES ('CLERK', 'clerks');
INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) VALUES ('CLK1', 'clerk', 'CLERK', 'plain-1');
INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME, ORG_ID, PASS_WD) VALUES ('ADM1', 'admin', 'ADMIN', 'plain-a');
COMMIT;" >/dev/null
out="$(as "$clerks" "SELECT 'in-employee:' || COUNT(*) FROM EMPLOYEE WHERE PASS_WD IS NOT NULL;
SELECT 'settings:' || SETTINGS FROM LOGIN_SETTINGS('SA');")"
grep -q "in-employee:0" <<<"$out" || fail "a hash is still in EMPLOYEE: $out"
grep -Eq 'settings:\$argon2id\$v=19\$m=[0-9]+,t=[0-9]+,p=1\$[A-Za-z0-9+/]+\$ *$' <<<"$out" ||
  fail "the log-in settings are not the hash without its digest: $out"
sa_hash="$(as "$owner" "SELECT 'hash:' || PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'SA';" | sed -n 's/^hash://p')"
[ -n "$sa_hash" ] || fail "no hash of SA"
refused=(
  "SELECT PASS_WD FROM EMPLOYEE_SECRET"
  "SELECT * FROM LOGIN_SESSION"
  "UPDATE ORG_POWER SET S_EDIT = 0 WHERE ORG_ID = 'ADMIN' AND ITEM_NO = 80"
  "INSERT INTO ORG_POWER (ORG_ID, ITEM_NO, S_EDIT) VALUES ('CLERK', 81, 1)"
  "UPDATE ORG_POWER_REPORT SET S_PREVIEW = 1"
  "DELETE FROM ORG_ITEM WHERE ORG_ID = 'CLERK'"
  "UPDATE EMPLOYEE SET ORG_ID = 'ADMIN' WHERE EMPLOYEE_ID = 'CLK1'"
  "INSERT INTO EMPLOYEE (EMPLOYEE_ID, ORG_ID) VALUES ('CLK1', 'ADMIN')"
  "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES ('CLK9', 'nobody')"
  "DELETE FROM EMPLOYEE WHERE EMPLOYEE_ID = 'SA'"
  "UPDATE EMPLOYEE SET SEEK_COST = 1 WHERE EMPLOYEE_ID = 'CLK1'"
  "UPDATE EMPLOYEE SET PASS_WD = 'mine' WHERE EMPLOYEE_ID = 'SA'"
  "DELETE FROM LOGIN_STORY"
  "UPDATE LOGIN_STORY SET CR_DATETIME = '2000/01/01 00:00:00'"
  "INSERT INTO LOGIN_STORY (CR_DATETIME, CR_USER, SYS_NO) VALUES ('2099/01/01 00:00:00', 'SA', -2)"
  "SELECT * FROM LOGIN_CHECK('CLK1', 'plain-1', 'h'); UPDATE EMPLOYEE SET PASS_WD = 'mine' WHERE EMPLOYEE_ID = 'SA'"
  "SELECT * FROM LOGIN_CHECK('CLK1', 'plain-1', 'h'); UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'ADMIN'"
  "SELECT * FROM LOGIN_CHECK('CLK1', 'wrong', 'h'); UPDATE EMPLOYEE SET PASS_WD = 'mine' WHERE EMPLOYEE_ID = 'CLK1'"
)
for sql in "${refused[@]}"; do
  out="$(as "$clerks" "SET BAIL ON; $sql; COMMIT;")"
  grep -qi "no permission\|Statement failed" <<<"$out" || fail "the clerks' user was not refused: $sql: $out"
done
# The server lets a user change its own password; that is no change of structure, and keeps the stamp.
as "$clerks" "ALTER USER $(value "$clerks" User_Name) PASSWORD '$(value "$clerks" Password)'; COMMIT;" >/dev/null
out="$(as "$owner" "SELECT 'stamps:' || COUNT(*) FROM UPGRADE_STAMP;")"
grep -q "stamps:[1-9]" <<<"$out" || fail "a password change emptied the upgrade stamp: $out"
out="$(as "$clerks" "SELECT 'as:' || EMPLOYEE_ID FROM LOGIN_CHECK('CLK1', 'plain-1', 'h');
UPDATE EMPLOYEE SET PASS_WD = 'plain-2' WHERE EMPLOYEE_ID = 'CLK1';
COMMIT;
SELECT 'as:' || EMPLOYEE_ID FROM LOGIN_CHECK('ADM1', 'plain-a', 'h');
UPDATE ORG_POWER SET S_EDIT = 1 WHERE ORG_ID = 'ADMIN' AND ITEM_NO = 80;
UPDATE EMPLOYEE SET ORG_ID = 'ADMIN' WHERE EMPLOYEE_ID = 'CLK1';
COMMIT;")"
[ "$(grep -c '^as:' <<<"$out")" = 2 ] || fail "the log-ins on the clerks' connection: $out"
grep -qi "error\|failed\|permission" <<<"$out" && fail "a logged-in change was refused: $out"
out="$(as "$owner" "SELECT 'clk1:' || S.PASS_WD || '/' || E.ORG_ID FROM EMPLOYEE_SECRET S JOIN EMPLOYEE E ON E.EMPLOYEE_ID = S.EMPLOYEE_ID WHERE S.EMPLOYEE_ID = 'CLK1';
SELECT 'sa:' || PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'SA';
SELECT 'stories:' || COUNT(*) FROM LOGIN_STORY WHERE SYS_NO IN (-1, -2) AND CR_USER IN ('CLK1', 'ADM1');")"
grep -q "clk1:plain-2/ADMIN" <<<"$out" || fail "the logged-in changes did not hold: $out"
grep -qxF "sa:$sa_hash" <<<"$out" || fail "SA's hash changed: $out"
grep -q "stories:5" <<<"$out" || fail "the log-in attempts were not all recorded: $out"

before="$(cat "$clerks" "$owner")"
setup "$clerks" >"$work/out2" 2>&1 && fail "a second run overwrote the files"
[ "$(cat "$clerks" "$owner")" = "$before" ] || fail "the files changed"

# A database as an earlier version left it: no role, clients connecting as the owner, an older stamp.
# Dropping the role is a change of structure, which takes the stamp away: the older one is written after it.
# Its hashes were kept in EMPLOYEE, with none of the log-in procedures and guards.
as "$owner" "REVOKE TALLYVO_CLIENT FROM USER TALLYVO_OFFICE_CLERK;
DROP ROLE TALLYVO_CLIENT;
DROP TRIGGER LOGIN_STORY_GUARD; DROP TRIGGER ORG_POWER_REPORT_GUARD; DROP TRIGGER ORG_POWER_GUARD;
DROP TRIGGER ORG_ITEM_GUARD; DROP TRIGGER EMPLOYEE_PASSWORD_GONE; DROP TRIGGER EMPLOYEE_PASSWORD;
COMMIT;
UPDATE EMPLOYEE E SET PASS_WD = (SELECT S.PASS_WD FROM EMPLOYEE_SECRET S WHERE S.EMPLOYEE_ID = E.EMPLOYEE_ID);
COMMIT;
DROP PROCEDURE LOGIN_CHECK; DROP PROCEDURE LOGIN_SETTINGS; DROP PROCEDURE EMPLOYEE_HAS_PASSWORD;
DROP PROCEDURE SESSION_MAY; DROP TABLE EMPLOYEE_SECRET; DROP TABLE LOGIN_SESSION; DROP TABLE LOGIN_MARK;
DROP EXCEPTION TALLYVO_REFUSED;
COMMIT;
INSERT INTO CUSTOMER (CORP_ID, CORP_NAME) VALUES ('OLD1', 'kept');
DELETE FROM UPGRADE_STAMP;
INSERT INTO UPGRADE_STAMP (STAMP) VALUES ('older/0.9.0.0/---');
COMMIT;" >/dev/null
out="$(as "$clerks" "SELECT COUNT(*) FROM CUSTOMER;")"
grep -qi "no permission" <<<"$out" || fail "the clerks' user reads without the role: $out"
# It holds an account code twice: the set-up stops where the upgrade is not complete, and says so.
as "$owner" "DROP INDEX UX_ACCOUNTS; COMMIT;
INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('1111', 'twice');
UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---';
COMMIT;" >/dev/null
TALLYVO_EXISTING=1 TALLYVO_DB_PASSWORD="$(value "$owner" Password)" \
  setup "$work/moved-dbconfig.txt" "$work/moved-dbadmin.txt" >"$work/out3" 2>&1 &&
  { cat "$work/out3"; fail "the set-up went on after an upgrade that was not complete"; }
grep -q "更新未完成" "$work/out3" && grep -q "ACCOUNTS: 1111" "$work/out3" && grep -q "設定到此停止" "$work/out3" ||
  fail "the stopped set-up did not say why: $(cat "$work/out3")"
grep -q "密碼已換成" "$work/out3" && fail "the owner's own password was told as new: $(cat "$work/out3")"
[ ! -e "$work/moved-dbconfig.txt" ] && [ ! -e "$work/moved-dbadmin.txt" ] || fail "the stopped set-up wrote its files"
# Without the owner's password it gets a new one, which only the new administrator's file holds: the
# run's last words say so, and name the files that still hold the old one.
TALLYVO_EXISTING=1 setup "$work/stopped-dbconfig.txt" "$work/stopped-dbadmin.txt" >"$work/out3" 2>&1 &&
  { cat "$work/out3"; fail "the set-up went on after an upgrade that was not complete"; }
grep -q "設定到此停止" "$work/out3" || fail "the second stopped set-up did not say why: $(cat "$work/out3")"
renewed "$work/out3" "$work/stopped-dbadmin.txt" ||
  fail "the stopped set-up did not end naming what holds the owner's old password: $(cat "$work/out3")"
grep -q "以擁有者 TALLYVO_OFFICE 連線的 dbconfig.txt" "$work/out3" &&
  fail "the clerks' files were told as holding the owner's password though they have a user of their own"
[ ! -e "$work/stopped-dbconfig.txt" ] || fail "the stopped set-up wrote the clerks' file"
out="$(as "$owner" "SELECT 'old:' || 1 FROM RDB\$DATABASE;")"
grep -q "old:1" <<<"$out" && fail "the owner's old password still connects: $out"
owner="$work/stopped-dbadmin.txt"
out="$(as "$clerks" "SELECT 'alive:' || 1 FROM RDB\$DATABASE;")"
grep -q "alive:1" <<<"$out" || fail "the stopped set-up changed the clerks' password: $out"
as "$owner" "UPDATE ACCOUNTS SET ACCOUNT_ID = '1119' WHERE ACCOUNT_NAME = 'twice'; COMMIT;" >/dev/null
TALLYVO_EXISTING=1 TALLYVO_DB_PASSWORD="$(value "$owner" Password)" \
  setup "$work/moved-dbconfig.txt" "$work/moved-dbadmin.txt" >"$work/out3" 2>&1 ||
  { cat "$work/out3"; fail "the set-up of an existing database"; }
grep -q "已更新：版本 " "$work/out3" || fail "the existing database was not brought up to date: $(cat "$work/out3")"
grep -q "密碼已換成" "$work/out3" && fail "the owner's own password was told as new: $(cat "$work/out3")"
out="$(as "$work/moved-dbconfig.txt" "SELECT 'kept:' || CORP_NAME FROM CUSTOMER WHERE CORP_ID = 'OLD1';")"
grep -q "kept:kept" <<<"$out" || fail "the clerks do not see the older database's rows: $out"
out="$(as "$work/moved-dbadmin.txt" "SELECT 'sa:' || PASS_WD FROM EMPLOYEE_SECRET WHERE EMPLOYEE_ID = 'SA';
SELECT 'in-employee:' || COUNT(*) FROM EMPLOYEE WHERE PASS_WD IS NOT NULL;")"
grep -qxF "sa:$sa_hash" <<<"$out" || fail "SA's hash did not move whole: $out"
grep -q "in-employee:0" <<<"$out" || fail "the older database keeps hashes in EMPLOYEE: $out"
out="$(as "$work/moved-dbconfig.txt" "SELECT PASS_WD FROM EMPLOYEE_SECRET;")"
grep -qi "no permission" <<<"$out" || fail "the clerks read the moved hashes: $out"

# A complete run without the owner's password, and one for a second database of the server with
# another owner's password given, end the same way.
TALLYVO_EXISTING=1 setup "$work/again-dbconfig.txt" "$work/again-dbadmin.txt" >"$work/out4" 2>&1 ||
  { cat "$work/out4"; fail "the complete set-up without the owner's password"; }
renewed "$work/out4" "$work/again-dbadmin.txt" ||
  fail "the complete set-up did not end naming what holds the owner's old password: $(cat "$work/out4")"
out="$(as "$work/again-dbadmin.txt" "SELECT 'new:' || 1 FROM RDB\$DATABASE;")"
grep -q "new:1" <<<"$out" || fail "the owner's new password does not connect: $out"
ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK \
  TALLYVO_DB_PASSWORD=Second-owner-1 "$source_dir/scripts/dbserver-setup.sh" "$server" "$work/second.fdb" \
  "$work/second-dbconfig.txt" "$work/second-dbadmin.txt" >"$work/out5" 2>&1 ||
  { cat "$work/out5"; fail "the set-up of a second database"; }
renewed "$work/out5" "TALLYVO_DB_PASSWORD" ||
  fail "the second database's set-up did not end naming what holds the owner's old password: $(cat "$work/out5")"
# A server an earlier set-up left without a clerks' user: its clerks connect as the owner, so their
# files hold the owner's old password too, and the run says so.
printf 'DROP USER TALLYVO_OFFICE_CLERK USING PLUGIN Srp;\nCOMMIT;\n' |
  ISC_USER=SYSDBA ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" isql-fb -q "$server:$work/second.fdb" >/dev/null 2>&1
TALLYVO_EXISTING=1 setup "$work/late-dbconfig.txt" "$work/late-dbadmin.txt" >"$work/out6" 2>&1 ||
  { cat "$work/out6"; fail "the set-up of a server without a clerks' user"; }
renewed "$work/out6" "$work/late-dbadmin.txt" && grep -q "以擁有者 TALLYVO_OFFICE 連線的 dbconfig.txt" "$work/out6" ||
  fail "the set-up did not name the clerks' files that connect as the owner: $(cat "$work/out6")"

# Something may take a file's name between the check and the write, once the server holds a new
# password: the run says that file was not written, shows the password once, and names no file as
# holding what it does not. A stand-in isql-fb puts a folder at the name as soon as users are made.
mkdir "$work/taking"
cat >"$work/taking/isql-fb" <<EOF
#!/usr/bin/env bash
statements="\$(cat)"
status=0
$(printf %q "$(command -v isql-fb)") "\$@" <<<"\$statements" || status=\$?
[[ "\$statements" != *"CREATE OR ALTER USER"* ]] || mkdir -p "\$TAKEN"
exit "\$status"
EOF
chmod +x "$work/taking/isql-fb"
late=( # what | the set-up's settings | its database | the file taken | whose password it was to hold
  "a later run's clerks' file|TALLYVO_EXISTING=1 TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_DB_PASSWORD=$(value "$work/late-dbadmin.txt" Password) TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK|$work/office.fdb|dbconfig.txt|TALLYVO_OFFICE_CLERK"
  "a later run's administrator's file|TALLYVO_EXISTING=1 TALLYVO_DB_USER=TALLYVO_OFFICE TALLYVO_CLIENT_USER=TALLYVO_OFFICE_CLERK|$work/office.fdb|dbadmin.txt|TALLYVO_OFFICE"
  "a first run's administrator's file|TALLYVO_DB_USER=TALLYVO_LATE TALLYVO_CLIENT_USER=TALLYVO_LATE_CLERK|$work/late-a.fdb|dbadmin.txt|TALLYVO_LATE"
  "a first run's clerks' file|TALLYVO_DB_USER=TALLYVO_LATER TALLYVO_CLIENT_USER=TALLYVO_LATER_CLERK|$work/late-b.fdb|dbconfig.txt|TALLYVO_LATER_CLERK"
)
n=0
for row in "${late[@]}"; do
  IFS='|' read -r what settings database taken who <<<"$row"
  read -ra settings <<<"$settings"
  n=$((n + 1))
  dir="$work/taken-$n"
  env PATH="$work/taking:$PATH" TAKEN="$dir/$taken" ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" "${settings[@]}" \
    "$source_dir/scripts/dbserver-setup.sh" "$server" "$database" "$dir/dbconfig.txt" "$dir/dbadmin.txt" \
    >"$dir.out" 2>&1 </dev/null && fail "$what: the run ended as if complete: $(cat "$dir.out")"
  grep -qF "$dir/$taken，它沒有寫出" "$dir.out" || fail "$what: the file was not said to be unwritten: $(cat "$dir.out")"
  shown="$(sed -n 's/.*只顯示這一次，請記下：//p' "$dir.out")"
  [ -n "$shown" ] && [ "$(grep -cF "$shown" "$dir.out")" = 1 ] || fail "$what: the password was not shown once: $(cat "$dir.out")"
  out="$(printf "SELECT 'in:' || 1 FROM RDB\$DATABASE;\n" | ISC_USER="$who" ISC_PASSWORD="$shown" isql-fb -q "$server:$database" 2>&1)"
  grep -q "in:1" <<<"$out" || fail "$what: the shown password is not the server's: $out"
  if [[ "${settings[*]}" != *TALLYVO_EXISTING=1* ]]; then
    grep -q "Administrator SA password of the new database: " "$dir.out" || fail "$what: no SA password printed: $(cat "$dir.out")"
  fi
  for f in dbconfig.txt dbadmin.txt; do
    [ ! -f "$dir/$f" ] || continue
    claims="$(grep -F "$dir/$f" "$dir.out" | grep -vF "$dir/$f，它沒有寫出" || true)"
    [ -z "$claims" ] || fail "$what: $f, not written, was named as written: $claims"
  done
done
renewed "$work/taken-2.out" || fail "a run whose owner's file was taken did not end saying the owner's password is new: $(cat "$work/taken-2.out")"
echo "ok"
