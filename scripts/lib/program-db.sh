# Sourced by the helpers that open Tallyvo's database: they use the program's own Firebird
# configuration, as every process that opens the file through the embedded engine at the same time
# must (see "Who may open the database file" in README.md).
#
# Sets: bin (the program folder, TALLYVO_BIN or build/bin), database (from dbconfig.txt, else
# data/Dunmorel.fdb in the program folder), ISC_USER (dbconfig.txt's User_Name, else TALLYVO),
# ISC_PASSWORD (dbconfig.txt's Password, when it has one) and FIREBIRD.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="${TALLYVO_BIN:-$here/build/bin}"
config_value() { # name: the value of a name=value line of dbconfig.txt, any case
  [ -f "$bin/dbconfig.txt" ] || return 0
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" "$bin/dbconfig.txt" | tr -d '\r' | head -1
}
database="$(config_value Database)"
database="${database:-$bin/data/Dunmorel.fdb}"
user="$(config_value User_Name)"
export ISC_USER="${user:-TALLYVO}"
password="$(config_value Password)"
if [ -n "$password" ]; then
  export ISC_PASSWORD="$password"
fi
if [ ! -f "$bin/firebird/firebird.conf" ]; then
  echo "$bin/firebird/firebird.conf is missing: start Tallyvo once (./scripts/run.sh), which writes it" >&2
  exit 1
fi
# The program's engine settings (SuperClassic), never the system's; FIREBIRD_LOCK is left as the
# program has it, so that both meet in the same lock folder.
export FIREBIRD="$bin/firebird"
