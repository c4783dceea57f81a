# Sourced by the helpers that open Tallyvo's database: they use the program's own Firebird
# configuration, as every process that opens the file through the embedded engine at the same time
# must (see "Who may open the database file" in README.md).
#
# Sets: bin (the program folder, TALLYVO_BIN or build/bin), database, ISC_USER, ISC_PASSWORD (when
# there is one) and FIREBIRD, by the program's own rule: with a dbconfig.txt beside the program,
# its Database, User_Name (else TALLYVO) and Password; without one, the Firebird server on this
# machine ("localhost:" + data/Dunmorel.fdb in the program folder) as the user and with the
# password of dbdefaults.ini's [Connection].
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${TALLYVO_BIN:-$here/build/bin}"
plain_text() { # file: its lines without a byte-order mark or carriage returns
  sed '1s/^\xEF\xBB\xBF//' "$1" | tr -d '\r'
}
config_value() { # name: the value of dbconfig.txt's name=value line, name in any case, the last one counting
  plain_text "$bin/dbconfig.txt" | sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" |
    sed 's/[[:space:]]*$//' | tail -n 1
}
defaults_value() { # section name: the value in dbdefaults.ini, names in any case, the first one counting
  [ -f "$bin/dbdefaults.ini" ] || return 0
  plain_text "$bin/dbdefaults.ini" | awk -v section="$1" -v name="$2" '
    function trim(s) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", s); return s }
    /^[[:space:]]*\[.*\][[:space:]]*$/ { s = trim($0); inside = tolower(trim(substr(s, 2, length(s) - 2))) == tolower(section); next }
    inside && trim($0) !~ /^;/ && index($0, "=") > 1 {
      if (tolower(trim(substr($0, 1, index($0, "=") - 1))) == tolower(name)) { print trim(substr($0, index($0, "=") + 1)); exit }
    }'
}
if [ -f "$bin/dbconfig.txt" ]; then
  database="$(config_value Database)"
  user="$(config_value User_Name)"
  password="$(config_value Password)"
  if [ -z "$database" ]; then
    echo "$bin/dbconfig.txt names no Database" >&2
    exit 1
  fi
else
  database="localhost:$bin/data/Dunmorel.fdb"
  user="$(defaults_value Connection User_Name)"
  password="$(defaults_value Connection Password)"
fi
export ISC_USER="${user:-TALLYVO}"
unset ISC_PASSWORD
if [ -n "$password" ]; then
  export ISC_PASSWORD="$password"
fi
if [ -f "$bin/firebird/firebird.conf" ]; then
  # The program's engine settings (SuperClassic), never the system's; FIREBIRD_LOCK is left as the
  # program has it, so that both meet in the same lock folder.
  export FIREBIRD="$bin/firebird"
elif [[ "$database" != *:* ]]; then
  # Only a file opened through the embedded engine needs them; a server opens its files itself.
  echo "$bin/firebird/firebird.conf is missing: start Tallyvo once (./scripts/run.sh), which writes it" >&2
  exit 1
fi
