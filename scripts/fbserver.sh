#!/usr/bin/env bash
# Starts or stops the Firebird server on 127.0.0.1 for the multi-user tests.
#   fbserver.sh start <sysdba-password>    fbserver.sh stop
set -euo pipefail
case "${1:-}" in
start)
  password="$2"
  # The server must not pick up the program's own embedded configuration.
  unset FIREBIRD
  pkill -x firebird 2>/dev/null || true
  sec=/var/lib/firebird/3.0/system/security3.fdb
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" \
    | isql-fb -q -user SYSDBA "$sec" >/dev/null
  mkdir -p /var/run/firebird/3.0 /tmp/firebird
  nohup /usr/sbin/firebird >/tmp/tallyvo-fbserver.log 2>&1 &
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then exit 0; fi
    sleep 0.2
  done
  echo "Firebird server did not answer on 127.0.0.1:3050" >&2
  cat /tmp/tallyvo-fbserver.log >&2 || true
  exit 1
  ;;
stop)
  pkill -x firebird 2>/dev/null || true
  ;;
*)
  echo "usage: $0 start <password> | stop" >&2
  exit 2
  ;;
esac
