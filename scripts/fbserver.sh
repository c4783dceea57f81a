#!/usr/bin/env bash
# A private Firebird server for the multi-user tests, owned by the calling user and nothing else.
#
#   fbserver.sh start DIR [DATABASE_FOLDER]   prints "host/port" on success
#   fbserver.sh stop DIR
#
# DIR must not exist yet; it gets the server's own configuration, security database, lock
# (unless FIREBIRD_LOCK names one) and temporary folders, and the files "port", "password" (mode 600) and "pid". The server listens
# on a free port of 127.0.0.1 chosen at start, opens databases only under DATABASE_FOLDER
# (default DIR), and its SYSDBA password is random. "stop" ends exactly that process and
# removes DIR. The system's Firebird server, its configuration and its security database are
# never read or changed.
#
# The tests' server runs as SuperClassic. FBSERVER_MODE=Super and FBSERVER_CACHE_PAGES=N give the
# office server of the README instead (one shared page cache), for benchmarks of what clerks wait;
# FBSERVER_GC_POLICY (cooperative, background or combined) sets who removes old record versions.
set -euo pipefail

die() {
  echo "fbserver.sh: $*" >&2
  exit 1
}

firebird_root() {
  local d
  for d in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    [ -d "$d/plugins" ] && { echo "$d"; return; }
  done
  die "no Firebird 3 installation found (install firebird3.0-server)"
}

use_dir() {
  dir="$(realpath -m "$1")"
  root="$dir/root"
  users="$dir/private-users.fdb"
  # Every Firebird program started here reads our configuration and keeps its locks with us;
  # a FIREBIRD_LOCK given by the caller is kept, so that the caller's own programs that open the
  # same database files through the embedded engine share the server's lock table.
  export FIREBIRD="$root" FIREBIRD_LOCK="${FIREBIRD_LOCK:-$dir/lock}" FIREBIRD_TMP="$dir/tmp"
}

# True when $1 is the server this folder started: same program, our configuration in its environment.
is_ours() {
  local pid="$1"
  [ -r "/proc/$pid/environ" ] || return 1
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$server_bin" ] || return 1
  grep -qzxF "FIREBIRD=$root" "/proc/$pid/environ" 2>/dev/null
}

alive() {
  kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null
}

answers() {
  # Only our own port, and the password through the environment, never the command line.
  ISC_USER=SYSDBA ISC_PASSWORD="$password" fbsvcmgr "127.0.0.1/$1:service_mgr" info_server_version >/dev/null 2>&1
}

server_bin=/usr/sbin/firebird

start() {
  [ -n "${1:-}" ] || die "usage: fbserver.sh start DIR [DATABASE_FOLDER]"
  [ -e "$1" ] && die "$1 exists already"
  use_dir "$1"
  local databases system port pid e
  databases="$(realpath -m "${2:-$dir}")"
  system="$(firebird_root)"
  [ -x "$server_bin" ] || die "$server_bin is missing (install firebird3.0-server)"
  (umask 077 && mkdir -p "$dir")
  mkdir -p "$root" "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
  for e in plugins intl UDF firebird.msg plugins.conf; do
    [ -e "$system/$e" ] && ln -s "$system/$e" "$root/$e"
  done
  : >"$root/databases.conf"
  password="$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-24)"
  (umask 077 && printf '%s\n' "$password" >"$dir/password")

  case "${FBSERVER_MODE:-SuperClassic}" in Super | SuperClassic | Classic) ;; *) die "FBSERVER_MODE: Super, SuperClassic or Classic" ;; esac
  [[ "${FBSERVER_CACHE_PAGES:-1}" =~ ^[1-9][0-9]{0,6}$ ]] || die "FBSERVER_CACHE_PAGES: a number of pages"
  case "${FBSERVER_GC_POLICY:-combined}" in cooperative | background | combined) ;; *) die "FBSERVER_GC_POLICY: cooperative, background or combined" ;; esac
  write_conf() {
    cat >"$root/firebird.conf" <<EOF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
RemoteAuxPort = 0
SecurityDatabase = $users
DatabaseAccess = Restrict $databases
ServerMode = ${FBSERVER_MODE:-SuperClassic}
${FBSERVER_CACHE_PAGES:+DefaultDbCachePages = $FBSERVER_CACHE_PAGES}
${FBSERVER_GC_POLICY:+GCPolicy = $FBSERVER_GC_POLICY}
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
GuardianOption = 0
EOF
  }
  # The server's user list is a new file of this folder, built through the embedded engine of
  # our own configuration (FIREBIRD=$root), which trusts the local user: nothing of the system's
  # installation is opened.
  write_conf 0
  printf "CREATE DATABASE '%s';\nCREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" \
    "$users" "$password" | FIREBIRD="$root" ISC_USER=SYSDBA isql-fb -q >"$dir/setup.log" 2>&1 ||
    { cat "$dir/setup.log" >&2; die "cannot build the server's user list"; }

  # A port below the kernel's range for outgoing connections, free now; another program may
  # take it before the server binds, so a server that dies at start is tried again elsewhere.
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 12000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    write_conf "$port"
    "$server_bin" </dev/null >"$dir/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/pid"
    for _ in $(seq 1 100); do
      alive "$pid" || break
      if answers "$port"; then
        echo "$port" >"$dir/port"
        echo "127.0.0.1/$port"
        return 0
      fi
      sleep 0.1
    done
    # Not answering with our password: whatever is on that port is not ours; ours goes.
    if alive "$pid"; then kill "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/pid"
  done
  cat "$dir/server.log" >&2 || true
  die "the private Firebird server did not start"
}

stop() {
  [ -n "${1:-}" ] || die "usage: fbserver.sh stop DIR"
  [ -d "$1" ] || return 0
  use_dir "$1"
  local pid
  if [ -f "$dir/pid" ]; then
    pid="$(cat "$dir/pid")"
    if is_ours "$pid"; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do
        alive "$pid" || break
        sleep 0.1
      done
      if is_ours "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
  fi
  rm -rf "$dir"
}

case "${1:-}" in
start) start "${2:-}" "${3:-}" ;;
stop) stop "${2:-}" ;;
*)
  echo "usage: $0 start DIR [DATABASE_FOLDER] | stop DIR" >&2
  exit 2
  ;;
esac
