#!/usr/bin/env bash
# The package of a clerk's PC: built from this build, it holds every program built under src/ and
# what they read beside them, declares the runtime packages only, and, unpacked into a clean root,
# runs from there as the README's office steps say: a database made by the installed program, and
# against the test run's private server the set-up script with the installed program, two clerks'
# own program folders and `tallyvo u` saying what it did: as the owner on the administrator's PC,
# and as a clerk only that the administrator must run it.
#   package_test.sh <source dir> <build dir> <office client> <program file names...>
set -euo pipefail
source_dir="$1"
build_dir="$2"
office_client="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/pkg/tallyvo_*.deb)"
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/files"

expect_file() { grep -qx "$1" "$work/files" || fail "the package lacks $1"; }
expect_file usr/bin/tallyvo
for f in "$@" MainErp.ini dbdefaults.ini Corvilow/tallyvoflow.html; do
  expect_file "usr/lib/tallyvo/$f"
done
# Templates ship as the build lays them out; the user's own folders do not.
(cd "$build_dir/bin/rtm" && find . -type f ! -path './modify/*' | sed 's|^\./||') | while read -r f; do
  expect_file "usr/lib/tallyvo/rtm/$f"
done
grep -q "usr/lib/tallyvo/data/\|usr/lib/tallyvo/rtm/modify/\|usr/lib/tallyvo/lang/\|dbconfig.txt$\|dbadmin.txt$\|admin-password" \
  "$work/files" && fail "the package holds a user's files"

depends="$(dpkg-deb -f "$deb" Depends)"
for p in firebird3.0-server-core firebird3.0-utils libfbclient2 libqt6widgets6 qt6-qpa-plugins fonts-noto-cjk; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done
for p in $(echo "$depends" | tr ',' '\n' | awk '{print $1}'); do
  case "$p" in
  *-dev | libgtest* | libgmock* | libbenchmark* | firebird3.0-server | build-essential | cmake | ninja-build | tdsodbc | libsqliteodbc | poppler-utils | xvfb)
    fail "Depends names a package only building or testing needs: $p" ;;
  esac
done

# Installed into a clean root: the launcher finds its programs and gives the user a folder of their own.
dpkg -x "$deb" "$work/root"
empty="$(find "$work/root" -type d -empty)"
[ -z "$empty" ] || fail "the package holds empty folders: $empty"
tallyvo="$work/root/usr/bin/tallyvo"
export QT_QPA_PLATFORM=offscreen
clerk() { env HOME="$work/$1" XDG_DATA_HOME= XDG_CONFIG_HOME= "${@:2}"; }
# The user's folder as an earlier package, which held lang/, left it.
(umask 077 && mkdir -p "$work/solo/.local/share/tallyvo")
ln -s "$(readlink -f "$work/root/usr/lib/tallyvo")/lang" "$work/solo/.local/share/tallyvo/lang"
clerk solo env TALLYVO_ADMIN_PASSWORD=solo-pass-1 "$tallyvo" --create-db "$work/solo.fdb" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "the installed program made no database"; }
home="$work/solo/.local/share/tallyvo"
[ -L "$home/tallyvo" ] && [ -d "$home/rtm/modify" ] && [ -f "$home/MainErp.ini" ] ||
  fail "no program folder of the user's own: $(ls -la "$home")"
[ "$(stat -c %a "$home")" = 700 ] || fail "the user's program folder is open to others"
[ ! -L "$home/lang" ] || fail "a link to what the package no longer holds was left in the user's folder"

if [ -z "${TALLYVO_TEST_SERVER:-}" ]; then
  echo "ok (no test server: the office steps were not run)"
  exit 0
fi

# The office: the set-up script with the installed program, then each clerk's PC as the README says.
ISC_PASSWORD="$TALLYVO_TEST_SERVER_PASSWORD" TALLYVO_PROGRAM="$tallyvo" TALLYVO_DB_USER=TALLYVO_PKG \
  TALLYVO_CLIENT_USER=TALLYVO_PKG_CLERK TALLYVO_ADMIN_PASSWORD=office-pass-1 HOME="$work/admin" \
  "$source_dir/scripts/dbserver-setup.sh" "$TALLYVO_TEST_SERVER" "$work/office.fdb" "$work/dbconfig.txt" \
  >"$work/setup" 2>&1 || { cat "$work/setup"; fail "the set-up script with the installed program"; }

# "tallyvo u" says what it did before the log-in; the log-in itself is not waited for.
upgrade() { # who: a clerk, or "admin" with the owner's file beside the clerks'
  local who="$1"
  mkdir -p "$work/$who/.config/tallyvo"
  install -m 600 "$work/dbconfig.txt" "$work/$who/.config/tallyvo/dbconfig.txt"
  [ "$who" != admin ] || install -m 600 "$work/dbadmin.txt" "$work/$who/.config/tallyvo/dbadmin.txt"
  # A plain command, not the clerk function: the launcher execs the program, so $! is its own id.
  env HOME="$work/$who" XDG_DATA_HOME= XDG_CONFIG_HOME= "$tallyvo" u >"$work/$who.out" 2>&1 &
  local pid=$!
  for _ in $(seq 1 1200); do
    grep -q "資料庫" "$work/$who.out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  local status=0
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    wait "$pid" 2>/dev/null || status=$?
  fi
  cat "$work/$who.out"
  [ "$status" -eq 0 ] || echo "(the program ended by itself with status $status)"
}
# The set-up made the whole structure: the first client has nothing left to do.
said="$(upgrade clerk1)"
[[ "$said" == *"已是最新結構"* ]] || fail "the first client's u: $said"
[ -L "$work/clerk1/.local/share/tallyvo/dbconfig.txt" ] || fail "the launcher did not take ~/.config/tallyvo/dbconfig.txt"
said="$(upgrade clerk2)"
[[ "$said" == *"已是最新結構"* ]] || fail "the second client's u, after the first: $said"
as_owner() { # statements
  printf '%s\nCOMMIT;\n' "$1" |
    ISC_USER=TALLYVO_PKG ISC_PASSWORD="$(sed -n 's/^Password=//p' "$work/dbadmin.txt")" \
      isql-fb -q "$TALLYVO_TEST_SERVER:$work/office.fdb"
}
# A database a newer program brought up to date: every PC with this package is told to update its
# own program, the administrator's too, and nothing is changed.
as_owner "UPDATE UPGRADE_STAMP SET STAMP = 'newer/99.0.0.0/---';" >/dev/null
for who in clerk1 admin; do
  said="$(upgrade "$who")"
  [[ "$said" == *"資料庫已由較新的程式更新至版本 99.0.0.0"* ]] || fail "$who's u after a newer program: $said"
done
[[ "$(as_owner "SELECT STAMP FROM UPGRADE_STAMP;")" == *"newer/99.0.0.0/---"* ]] ||
  fail "an older program changed a newer program's database"
# A database an older program left: a clerk's u says the administrator must run it; the
# administrator's, as the owner, brings it up to date and says from which version.
as_owner "UPDATE UPGRADE_STAMP SET STAMP = 'older/0.9.0.0/---';" >/dev/null
said="$(upgrade clerk1)"
[[ "$said" == *"請系統管理員執行 tallyvo u"* ]] || fail "a clerk's u after an older program: $said"
said="$(upgrade admin)"
[[ "$said" == *"已更新：版本 0.9.0.0 → "* ]] || fail "the administrator's u after an older program: $said"
[ -L "$work/admin/.local/share/tallyvo/dbadmin.txt" ] || fail "the launcher did not take ~/.config/tallyvo/dbadmin.txt"

# Each clerk works in the program folder the launcher made, as the clerks' user, by keys: the first
# adds a customer and a sale, the second sees it, adds one and runs a report with a work table,
# the first then sees both.
work_as() {
  local who="$1" test="$2" before="$3"
  clerk "$who" env TALLYVO_PROGRAM_DIR="$work/$who/.local/share/tallyvo" OFFICE_SA_PASSWORD=office-pass-1 \
    OFFICE_SALES_BEFORE="$before" "$office_client" --gtest_filter="Office.$test" >"$work/$who.work" 2>&1 ||
    { cat "$work/$who.work"; fail "$who: $test"; }
  grep -q "\[  PASSED  \] 1 test\." "$work/$who.work" || { cat "$work/$who.work"; fail "$who: $test did not run"; }
}
work_as clerk1 FirstClerkAddsACustomerAndASale 0
work_as clerk2 ClerkSeesTheOthersSalesAndAddsOne 1
work_as clerk1 ClerkSeesTheOthersSalesAndAddsOne 2
echo "ok"
