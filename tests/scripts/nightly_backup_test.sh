#!/usr/bin/env bash
# The README's nightly backup line, run as cron runs it under the usual umask, leaves the folder
# and the file readable by their owner only, whether the folder is new or an older line made it and
# left this weekday's file open to others.
# Its paths are moved into a scratch folder and gbak is a stand-in that writes the file it is given.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

entry="$(grep -A1 -x ' *# /etc/cron.d/tallyvo-backup' "$source_dir/README.md" | tail -n 1)"
[ -n "$entry" ] || fail "no nightly backup line in the README"
# Five time fields and the user, then the command; cron gives "\%" to the shell as "%".
command="$(sed -E 's/^ *([^ ]+ +){6}//; s/\\%/%/g' <<<"$entry")"
command="${command//\/root\/tallyvo-owner.env/$work/owner.env}"
command="${command//\/var\/backups\/tallyvo/$work/backups/tallyvo}"
[[ "$command" == *gbak* && "$command" == *"$work/backups/tallyvo/"* ]] || fail "an unexpected line: $entry"

mkdir -p "$work/tools"
printf '#!/bin/sh\nfor last; do :; done\nprintf backup >"$last"\n' >"$work/tools/gbak"
chmod +x "$work/tools/gbak"
printf 'export ISC_USER=TALLYVO ISC_PASSWORD=x DATABASE=localhost:/srv/x.fdb\n' >"$work/owner.env"

for folder in new older; do
  rm -rf "$work/backups"
  if [ "$folder" = older ]; then
    mkdir -p -m 755 "$work/backups/tallyvo"
    (umask 022 && printf 'last week' >"$work/backups/tallyvo/Dunmorel-$(date +%a).fbk")
  fi
  (umask 022 && PATH="$work/tools:$PATH" sh -c "$command") || fail "$folder folder: the line failed: $command"
  file="$(ls "$work"/backups/tallyvo/Dunmorel-*.fbk)"
  [ "$(stat -c %a "$work/backups/tallyvo")" = 700 ] || fail "$folder folder: the folder is open to others"
  [ "$(stat -c %a "$file")" = 600 ] || fail "$folder folder: the backup is readable by others"
done
echo "ok"
