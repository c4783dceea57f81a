#!/usr/bin/env bash
# The upgrade from the command line, as an administrator or a set-up script meets it: a program older
# than the database changes nothing and says so, an upgrade that leaves work undone says so first,
# and both end non-zero; so does a refused owner's password, told in the program's words. The program
# works on an embedded database in a scratch program folder, and meets the password on the test run's
# private server.
set -euo pipefail
tallyvo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
export TALLYVO_PROGRAM_DIR="$work/program" QT_QPA_PLATFORM=offscreen
mkdir -p "$TALLYVO_PROGRAM_DIR"
db="$work/office.fdb"
# Without it the program would look for the server on this machine.
(umask 077 && printf 'Database=%s\nUser_Name=TALLYVO\n' "$db" >"$TALLYVO_PROGRAM_DIR/dbconfig.txt")
sql() { # statements, run through the program's own engine configuration
  FIREBIRD="$TALLYVO_PROGRAM_DIR/firebird" isql-fb -q -user TALLYVO "$db" <<<"SET BAIL ON; $1 COMMIT;"
}
upgrade() { # its report on stdout; the status in $status
  status=0
  "$tallyvo" --upgrade-db "$db" >"$work/out" 2>&1 || status=$?
}

TALLYVO_ADMIN_PASSWORD=admin-pass-1 "$tallyvo" --create-db "$db" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "no database was made"; }
upgrade
[ "$status" = 0 ] && grep -q "已是最新結構" "$work/out" || fail "a new database's upgrade: $status $(cat "$work/out")"
version="$(sed -n 's/.*已是最新結構 (版本 \([0-9.]*\)).*/\1/p' "$work/out")"
[ -n "$version" ] || fail "no version in: $(cat "$work/out")"
newer="${version%.*}.$((${version##*.} + 1))"

# A newer program brought the database up to its own structure (one index fewer here); a stock
# adjustment row whose document is gone is one the connect's clean-up would delete.
sql "DROP INDEX IX_PROD_CHGDATA_BILL; COMMIT; UPDATE UPGRADE_STAMP SET STAMP = 'newer/$newer/---';
  INSERT INTO PROD_CHGDATA (FLAG_ID, MASTERBILLID) VALUES ('EB', 'EB201404210009');" >/dev/null
state() { sql "SELECT 'stamp:' || STAMP FROM UPGRADE_STAMP; SELECT 'index:' || COUNT(*) FROM RDB\$INDICES WHERE RDB\$INDEX_NAME = 'IX_PROD_CHGDATA_BILL'; SELECT 'orphans:' || COUNT(*) FROM PROD_CHGDATA WHERE FLAG_ID = 'EB';"; }
before="$(state)"
upgrade
[ "$status" != 0 ] || fail "--upgrade-db by an older program ended with 0: $(cat "$work/out")"
grep -q "未更新：資料庫已由較新的程式更新至版本 $newer，本電腦的程式是較舊的版本 $version" "$work/out" ||
  fail "--upgrade-db by an older program: $(cat "$work/out")"
[ "$(state)" = "$before" ] || fail "an older program changed the database: $(state)"

# "tallyvo u" says the same before anything else and opens no log-in; its warning is not waited for.
"$tallyvo" u >"$work/u" 2>&1 &
pid=$!
for _ in $(seq 1 120); do
  grep -q "資料庫" "$work/u" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -q "未更新：資料庫已由較新的程式更新至版本 $newer" "$work/u" || fail "u by an older program: $(cat "$work/u")"
[ "$(state)" = "$before" ] || fail "u by an older program changed the database: $(state)"

# The same version again: the index comes back. Then an account code held twice: the run keeps both
# rows, begins by saying it is not complete, names the code and ends non-zero.
sql "UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---';" >/dev/null
upgrade
[ "$status" = 0 ] && grep -q "已更新：版本 0.9.0.0 → $version" "$work/out" || fail "the older database: $(cat "$work/out")"
sql "DROP INDEX UX_ACCOUNTS; COMMIT; INSERT INTO ACCOUNTS (ACCOUNT_ID, ACCOUNT_NAME) VALUES ('1111', 'twice');" >/dev/null
upgrade
[ "$status" != 0 ] || fail "an upgrade that left work undone ended with 0: $(cat "$work/out")"
grep -q "^資料庫 $db 更新未完成" <<<"$(head -n 1 "$work/out")" || fail "not said first: $(cat "$work/out")"
grep -q "ACCOUNTS: 1111" "$work/out" || fail "the code held twice is not named: $(cat "$work/out")"
sql "UPDATE ACCOUNTS SET ACCOUNT_ID = '1119' WHERE ACCOUNT_NAME = 'twice';" >/dev/null
upgrade
[ "$status" = 0 ] && grep -q "已更新" "$work/out" || fail "the mended database: $status $(cat "$work/out")"

# A wrong owner's password, which only a server checks: refused in the log-in's words, naming where
# the command read the password and the database tried, and ending non-zero.
if [ -n "${TALLYVO_TEST_SERVER:-}" ]; then
  served="$TALLYVO_TEST_SERVER:$work/served.fdb"
  owner="TALLYVO_UPGRADE_CMD_$$" # a user of its own: the server holds back one refused again and again
  as_sysdba() { ISC_USER=SYSDBA ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" isql-fb -q "$@"; }
  as_sysdba <<<"SET BAIL ON; CREATE DATABASE '$served'; CREATE USER $owner PASSWORD 'right-one' USING PLUGIN Srp;
    COMMIT;" >/dev/null
  status=0
  TALLYVO_DB_USER="$owner" TALLYVO_DB_PASSWORD=wrong-one "$tallyvo" --upgrade-db "$served" >"$work/out" 2>&1 ||
    status=$?
  as_sysdba "$served" <<<"DROP USER $owner USING PLUGIN Srp; COMMIT;" >/dev/null
  [ "$status" != 0 ] || fail "a refused password ended with 0: $(cat "$work/out")"
  [ "$(sed -n 1p "$work/out")" = "資料庫擁有者 $owner 的密碼不正確，無法連線。" ] &&
    [[ "$(sed -n 2p "$work/out")" == "擁有者的密碼取自 TALLYVO_DB_PASSWORD："* ]] &&
    [ "$(tail -n 1 "$work/out")" = "資料庫: $served" ] ||
    fail "a refused password is not told in the program's words: $(cat "$work/out")"
else
  echo "no test server: the refused password is not tried"
fi
echo ok
