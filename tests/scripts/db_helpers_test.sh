#!/usr/bin/env bash
# The helpers that open Tallyvo's database (isql, backup) run their tool with the program's own
# Firebird configuration and the database, user and password of its dbconfig.txt, whatever the
# caller's FIREBIRD; the backup is its owner's only. The tools are stand-ins that report what
# they were given: nothing here opens a database.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

bin="$work/bin"
mkdir -p "$bin/firebird" "$work/tools"
for tool in isql-fb gbak; do
  cat >"$work/tools/$tool" <<TOOL
#!/usr/bin/env bash
printf 'FIREBIRD=%s\nISC_USER=%s\nISC_PASSWORD=%s\nARGS=%s\n' "\$FIREBIRD" "\$ISC_USER" "\${ISC_PASSWORD:-}" "\$*"
if [ "$tool" = gbak ]; then printf 'backup' >"\${@: -1}"; fi
TOOL
  chmod +x "$work/tools/$tool"
done
run() { # helper args...: its report, with the caller's own FIREBIRD set to the system's
  local helper="$1"
  shift
  PATH="$work/tools:$PATH" TALLYVO_BIN="$bin" FIREBIRD=/usr/lib/x86_64-linux-gnu/firebird/3.0 \
    "$source_dir/scripts/$helper" "$@"
}

# Before the program has written its configuration, nothing opens a file through the embedded
# engine; a database on a server needs none of it, the server opens its files itself.
printf 'Database=/srv/x/office.fdb\n' >"$bin/dbconfig.txt"
run isql.sh >"$work/out" 2>&1 && fail "isql ran without the program's configuration"
grep -q "start Tallyvo once" "$work/out" || fail "no word on the missing configuration: $(cat "$work/out")"
printf 'Database=office:/srv/x/office.fdb\n' >"$bin/dbconfig.txt"
out="$(run backup.sh "$work/server.fbk")" || fail "a server database's backup needed the program's engine settings"
grep -qx "ARGS=-b office:/srv/x/office.fdb $work/server.fbk.part" <<<"$out" || fail "backup of another file: $out"
rm "$bin/dbconfig.txt"

printf 'ServerMode = SuperClassic\n' >"$bin/firebird/firebird.conf"
# Without dbconfig.txt the program uses the server on this machine with the defaults file's user
# and password, whatever password the caller's environment holds.
out="$(ISC_PASSWORD=callers run isql.sh -q)"
grep -qx "FIREBIRD=$bin/firebird" <<<"$out" || fail "isql without the program's configuration: $out"
grep -qx "ARGS=-q localhost:$bin/data/Dunmorel.fdb" <<<"$out" || fail "isql not on the program's server: $out"
grep -qx "ISC_USER=TALLYVO" <<<"$out" || fail "isql as another user: $out"
grep -qx "ISC_PASSWORD=" <<<"$out" || fail "isql with a password the program does not use: $out"
printf '\xef\xbb\xbf; shipped\r\n[Server]\r\nUser_Name=NOT_THIS\r\n[ connection ]\r\n;Password=old\r\nuser_name = CLERKS \r\nPassword=pl=um\r\n' \
  >"$bin/dbdefaults.ini"
out="$(run isql.sh)"
grep -qx "ISC_USER=CLERKS" <<<"$out" || fail "isql not as the defaults file's user: $out"
grep -qx "ISC_PASSWORD=pl=um" <<<"$out" || fail "isql without the defaults file's password: $out"

printf '\xef\xbb\xbfDatabase=/srv/x/old.fdb\r\nDatabase=/srv/x/office.fdb \r\nUser_Name=OFFICE\r\npassword = s3cret\r\n' >"$bin/dbconfig.txt"
out="$(run backup.sh "$work/office.fbk")"
grep -qx "FIREBIRD=$bin/firebird" <<<"$out" || fail "backup without the program's configuration: $out"
grep -qx "ARGS=-b /srv/x/office.fdb $work/office.fbk.part" <<<"$out" || fail "backup of another file: $out"
grep -qx "ISC_USER=OFFICE" <<<"$out" || fail "backup as another user: $out"
grep -qx "ISC_PASSWORD=s3cret" <<<"$out" || fail "backup without the configured password: $out"
[ "$(stat -c %a "$work/office.fbk")" = 600 ] || fail "the backup is readable by others, or not there under its name"
run backup.sh >/dev/null 2>&1 && fail "a backup without a file name ran"
# The server backs up for the owner only: the owner's file, beside the program or named, wins.
printf 'Database=srv:/srv/x/office.fdb\r\nUser_Name=OWNER\r\nPassword=0wn=er\r\n' >"$work/owner.txt"
for admin in named beside; do
  if [ "$admin" = beside ]; then
    install -m 600 "$work/owner.txt" "$bin/dbadmin.txt"
    out="$(run backup.sh "$work/owner.fbk")"
  else
    out="$(run backup.sh "$work/owner.fbk" "$work/owner.txt")"
  fi
  grep -qx "ARGS=-b srv:/srv/x/office.fdb $work/owner.fbk.part" <<<"$out" || fail "$admin: backup of another file: $out"
  grep -qx "ISC_USER=OWNER" <<<"$out" || fail "$admin: backup not as the owner: $out"
  grep -qx "ISC_PASSWORD=0wn=er" <<<"$out" || fail "$admin: backup without the owner's password: $out"
done
rm "$bin/dbadmin.txt"
run backup.sh "$work/owner.fbk" "$work/missing.txt" >/dev/null 2>&1 && fail "a backup ran without the named owner's file"
# A dbconfig.txt is all the program reads: no user there is Tallyvo's own, no password is none.
printf 'Database=office:/srv/x/office.fdb\n' >"$bin/dbconfig.txt"
out="$(run isql.sh)"
grep -qx "ARGS=office:/srv/x/office.fdb" <<<"$out" || fail "isql on another database: $out"
grep -qx "ISC_USER=TALLYVO" <<<"$out" || fail "isql not as the program's user: $out"
grep -qx "ISC_PASSWORD=" <<<"$out" || fail "isql with the defaults file's password: $out"
printf 'User_Name=OFFICE\n' >"$bin/dbconfig.txt"
run isql.sh >"$work/out" 2>&1 && fail "isql ran on a dbconfig.txt without a database"
grep -q "names no Database" "$work/out" || fail "no word on the missing database: $(cat "$work/out")"
echo "ok"
