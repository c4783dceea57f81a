#!/usr/bin/env bash
# Under pipefail a reader that stops early (grep -q, grep -m, head) kills its writer with SIGPIPE
# once the text outgrows the pipe, and the pipeline fails although the reader found what it
# wanted: a check that passes or fails by the size of a text. The scripts and their tests hand
# such a reader a here-string or a file instead.
set -euo pipefail
source_dir="$1"
cd "$source_dir"
found=0
while IFS= read -r f; do
  grep -q 'pipefail' "$f" || continue
  if grep -nE '\|[[:space:]]*(grep[[:space:]]+(-[[:alpha:]]*[qm][[:alpha:]]*|--quiet|--max-count)|head)([[:space:]]|$)' "$f"; then
    echo "^ $f: a pipe into a reader that stops early" >&2
    found=1
  fi
done < <(git ls-files -- 'scripts/*.sh' 'tests/scripts/*.sh' '.ci/*' 'packaging/tallyvo' 2>/dev/null ||
  ls scripts/*.sh tests/scripts/*.sh)
exit "$found"
