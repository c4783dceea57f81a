#!/usr/bin/env bash
# Backs Tallyvo's database up with gbak and the program's own Firebird configuration, so that it
# may run while the program is open. The backup holds every record and the password hashes: it is
# written readable only by its owner. The server backs up for the database owner only: the owner's
# file (ADMIN-FILE, default dbadmin.txt beside the program, as the set-up wrote it) names the
# database, user and password; without one, the program's own connection is used, unless it is
# the clerks' (it names a role). A failed run leaves an older backup of that name as it was.
#
#   ./scripts/backup.sh BACKUP-FILE [ADMIN-FILE]
set -euo pipefail
target="${1:-}"
[ -n "$target" ] || { sed -n '2,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }
source "$(dirname "$0")/lib/program-db.sh"
source "$(dirname "$0")/lib/firebird-failure.sh"
admin="${2:-$bin/dbadmin.txt}"
where_admin_is="它是辦公室設定時 ./scripts/dbserver-setup.sh 寫給系統管理員的 dbadmin.txt（README 的 An office 第 3 步），
請把它複製到 $bin/dbadmin.txt，或以第二個引數給出：./scripts/backup.sh $target ADMIN-FILE。
檔案遺失時，在資料庫上以 TALLYVO_EXISTING=1 再執行一次 dbserver-setup.sh 會重寫這兩個檔案（每台電腦的 dbconfig.txt 都要換新）。"
if [ -n "${2:-}" ] && [ ! -f "$admin" ]; then
  printf '找不到資料庫擁有者的設定檔 %s。\n%s\n' "$admin" "$where_admin_is" >&2
  exit 1
fi
source_file="$bin/dbdefaults.ini"
[ ! -f "$bin/dbconfig.txt" ] || source_file="$bin/dbconfig.txt"
if [ -f "$admin" ]; then
  admin_value() { plain_text "$admin" | sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" | sed 's/[[:space:]]*$//' | tail -n 1; }
  database="$(admin_value Database)"
  ISC_USER="$(admin_value User_Name)"
  ISC_PASSWORD="$(admin_value Password)"
  export ISC_USER ISC_PASSWORD
  [ -n "$database" ] && [ -n "$ISC_USER" ] || { echo "$admin 沒有寫出 Database 或 User_Name。" >&2; exit 1; }
  source_file="$admin"
elif [ -f "$bin/dbconfig.txt" ] && [ -n "$(config_value RoleName)" ]; then
  # A connection with a role is the clerks' user, for whom the server makes no backup.
  printf '備份要以資料庫擁有者的身分執行，但找不到擁有者的設定檔 %s（%s 是店員的連線）。\n%s\n' \
    "$admin" "$bin/dbconfig.txt" "$where_admin_is" >&2
  exit 1
fi
folder="$(dirname "$target")"
if [ ! -d "$folder" ]; then
  echo "備份檔的資料夾 $folder 不存在：請先建立它，或給一個已有資料夾中的檔名。" >&2
  exit 1
fi

# gbak writes beside the target, which takes the backup only after a clean end.
partial="$target.part"
umask 077
if ! said="$(gbak -b "$database" "$partial" 2>&1)"; then
  rm -f "$partial"
  case "$(firebird_failure "$said")" in
  password) echo "資料庫使用者 $ISC_USER 的密碼不正確：請以伺服器上的密碼改正 $source_file 的 Password= 一行。" ;;
  not-owner) printf '%s 不是資料庫的擁有者，伺服器只為擁有者備份。\n%s\n' "$ISC_USER" "$where_admin_is" ;;
  unreachable) echo "無法連線到資料庫伺服器 $(database_host "$database")：請確認伺服器已啟動，網路與防火牆允許連線。" ;;
  no-database | not-allowed) echo "找不到資料庫 $database：請改正 $source_file 的 Database= 一行。" ;;
  backup-file) echo "無法寫入備份檔 $target：請給一個可以寫入的資料夾中的檔名。" ;;
  *) printf '%s\n' "$said" ;;
  esac >&2
  exit 1
fi
[ -z "$said" ] || printf '%s\n' "$said"
mv -f "$partial" "$target"
