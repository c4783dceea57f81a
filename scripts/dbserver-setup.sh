#!/usr/bin/env bash
# Sets up Tallyvo on a Firebird server for an office: creates the database owner (Tallyvo's own
# database user, never SYSDBA) and the clerks' user, creates the database owned by the owner, and
# gives the clerks' user the role TALLYVO_CLIENT: plain DML on the program's tables and EXECUTE on
# its procedures, no schema changes, no grants.
#
#   ISC_PASSWORD=<SYSDBA password> ./scripts/dbserver-setup.sh HOST[/PORT] [PATH-ON-SERVER] [CONFIG-FILE] [ADMIN-FILE]
#
# PATH-ON-SERVER defaults to /var/lib/firebird/3.0/data/Dunmorel.fdb. Without ISC_PASSWORD the
# SYSDBA password is asked for. TALLYVO_DB_USER (default TALLYVO) and TALLYVO_DB_PASSWORD (default:
# a new random one) name the owner; TALLYVO_CLIENT_USER (default TALLYVO_CLERK) and
# TALLYVO_CLIENT_PASSWORD (default: a new random one) the clerks' user; TALLYVO_ADMIN_PASSWORD the
# SA password of a new database (default: a new random one, printed once). TALLYVO_EXISTING=1 takes
# a database an earlier set-up made: it is brought up to date as its owner instead of created.
# A run that gives an owner already on the server a new password ends naming what holds the old one.
# The clerks' configuration goes to CONFIG-FILE (default build/bin/dbconfig.txt): each clerk's
# ~/.config/tallyvo/dbconfig.txt. The owner's goes to ADMIN-FILE (default dbadmin.txt beside
# CONFIG-FILE): the administrator's ~/.config/tallyvo/dbadmin.txt, for "tallyvo u" and the backup.
# Both are readable only by their owner and never overwritten; the server is left alone unless both
# can be written, and a new password that a file still cannot take is shown once instead.
# TALLYVO_PROGRAM names another build of the program. Passwords go through standard input and the
# environment only.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source "$here/scripts/lib/firebird-failure.sh"

server="${1:-}"
[ -n "$server" ] || { sed -n '2,22s/^# \{0,1\}//p' "$0" >&2; exit 2; }
path="${2:-/var/lib/firebird/3.0/data/Dunmorel.fdb}"
config="${3:-$here/build/bin/dbconfig.txt}"
admin_config="${4:-$(dirname "$config")/dbadmin.txt}"
user="${TALLYVO_DB_USER:-TALLYVO}"
client="${TALLYVO_CLIENT_USER:-TALLYVO_CLERK}"
role=TALLYVO_CLIENT
program="${TALLYVO_PROGRAM:-$here/build/bin/tallyvo}"
for name in "$user" "$client"; do
  [[ "$name" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] || { echo "database user names must be plain names: $name" >&2; exit 2; }
  [ "${name^^}" != SYSDBA ] || { echo "Tallyvo's database users must not be SYSDBA" >&2; exit 2; }
done
[ "${user^^}" != "${client^^}" ] || { echo "the clerks' user must not be the owner" >&2; exit 2; }
for file in "$config" "$admin_config"; do
  if [ -e "$file" ]; then
    echo "$file 已經存在：這次設定不會覆寫它；請以第三、第四個參數給另外的檔名。" >&2
    exit 2
  fi
done
# One file cannot hold both users' passwords.
if [ "$(realpath -m "$config")" = "$(realpath -m "$admin_config")" ]; then
  echo "店員的設定檔與擁有者的設定檔不可是同一個檔案 $config：請以第三、第四個參數給兩個不同的檔名。" >&2
  exit 2
fi
# Nothing changes on the server before both files are known to be writable: a password the server
# holds and no file does helps nobody. Only a try tells, since root writes past any permission bits
# but not below a regular file or in /proc; what the try made is taken away again.
can_write() { # file
  local folder at top='' made=1
  folder="$(dirname "$1")"
  at="$folder"
  while [ ! -e "$at" ] && [ ! -L "$at" ]; do
    top="$at"
    at="$(dirname "$at")"
  done
  mkdir -p "$folder" 2>/dev/null && (set -C && : >"$1") 2>/dev/null && rm -f "$1" || made=
  at="$folder"
  while [ -n "$top" ]; do
    rmdir "$at" 2>/dev/null || [ ! -e "$at" ] || break
    [ "$at" != "$top" ] || break
    at="$(dirname "$at")"
  done
  [ -n "$made" ]
}
unwritable() { # file, what it is, the argument that names it
  echo "無法寫入$2 $1：它的資料夾無法建立，或不能在那裡建立檔案。伺服器上什麼都沒有變更；請以$3給可以寫入的檔名再執行。" >&2
  exit 2
}
can_write "$config" || unwritable "$config" 店員的設定檔 第三個參數
can_write "$admin_config" || unwritable "$admin_config" 擁有者的設定檔 第四個參數
if [ ! -x "$program" ] && [ -z "${TALLYVO_PROGRAM:-}" ]; then
  echo "== Building Tallyvo (./scripts/build.sh program)"
  "$here/scripts/build.sh" program
fi
[ -x "$program" ] || { echo "$program is not a program" >&2; exit 1; }

random_password() { head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-20; }
sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

if [ -z "${ISC_PASSWORD:-}" ]; then
  read -r -s -p "SYSDBA password of $server: " ISC_PASSWORD
  echo
fi
user_password="${TALLYVO_DB_PASSWORD:-$(random_password)}"
client_password="${TALLYVO_CLIENT_PASSWORD:-$(random_password)}"
admin_password="${TALLYVO_ADMIN_PASSWORD:-$(random_password)}"

sysdba_isql() { # statements on standard input, as SYSDBA: what isql said, and whether it ended cleanly
  env -u ISC_USER -u ISC_PASSWORD isql-fb -q 2>&1
}
# The mistakes a person makes here, in plain words, from what the server said; then the run ends.
refused() { # isql's text
  local folder
  folder="$(dirname "$path")"
  case "$(firebird_failure "$1")" in
  password) echo "SYSDBA 的密碼不正確（伺服器 $server）：請以伺服器的 SYSDBA 密碼再試一次（伺服器上的 /etc/firebird/3.0/SYSDBA.password）。" ;;
  unreachable) echo "無法連線到 Firebird 伺服器 $(database_host "$server:")：請確認伺服器已啟動、RemoteBindAddress 讓它在網路上聽得到、防火牆開了它的埠（README 的 An office 第 1、2 步）。" ;;
  not-allowed) echo "伺服器的設定不允許資料庫放在 $folder：請給伺服器 firebird.conf 的 DatabaseAccess 所列資料夾中的路徑。" ;;
  no-folder) echo "伺服器上沒有資料夾 $folder：請先在伺服器上建立它，讓 firebird 使用者可以寫入，或給一個已有資料夾中的路徑（預設 /var/lib/firebird/3.0/data/Dunmorel.fdb）。" ;;
  folder-refused) echo "伺服器不能在資料夾 $folder 中建立檔案：請讓 firebird 使用者可以寫入它，或給另一個資料夾中的路徑。" ;;
  *) printf '%s\n' "$1" ;;
  esac >&2
  exit 1
}

# Nothing changes on the server until the password, the server and the path are known to be right:
# a run that ends halfway would have given the users new passwords that no file holds.
echo "== Checking $server:$path"
if said="$(printf 'SET BAIL ON;\nCONNECT %s USER %s PASSWORD %s;\n' "$(sql_text "$server:$path")" "'SYSDBA'" \
  "$(sql_text "$ISC_PASSWORD")" | sysdba_isql)"; then
  if [ "${TALLYVO_EXISTING:-}" != 1 ]; then
    echo "$server:$path 已經有資料庫：要把它（例如還原的備份）設定為 Tallyvo 的資料庫並更新，請加上 TALLYVO_EXISTING=1 再執行（擁有者的密碼可以 TALLYVO_DB_PASSWORD 指定，否則另給新的）；要新建，請給另一個路徑。" >&2
    exit 2
  fi
elif [ "$(firebird_failure "$said")" = no-database ]; then
  if [ "${TALLYVO_EXISTING:-}" = 1 ]; then
    echo "伺服器上沒有資料庫 $path：TALLYVO_EXISTING=1 要給已有資料庫（例如還原後的檔案）在伺服器上的路徑。" >&2
    exit 1
  fi
else
  refused "$said"
fi

# The owner's password the files of an earlier set-up hold stays valid only when it is the one given:
# the server tells a right password to a database not yet there from a wrong one.
owner_password_kept=
if [ -n "${TALLYVO_DB_PASSWORD:-}" ]; then
  if said="$(printf 'SET BAIL ON;\nCONNECT %s USER %s PASSWORD %s;\n' "$(sql_text "$server:$path")" "$(sql_text "$user")" \
    "$(sql_text "$user_password")" | env -u ISC_USER -u ISC_PASSWORD isql-fb -q 2>&1)" ||
    [ "$(firebird_failure "$said")" = no-database ]; then
    owner_password_kept=1
  fi
fi

# User management needs an attachment to some database of the server: a scratch one, dropped at once.
scratch="$(dirname "$path")/tallyvo-setup-$$.fdb"
owner_renewed= # the owner was there before and now has another password
clerks_as_owner=
make_users() { # owner and/or client
  local who
  said="$({
    printf 'SET BAIL ON;\n'
    printf 'CREATE DATABASE %s USER %s PASSWORD %s;\n' "$(sql_text "$server:$scratch")" "'SYSDBA'" "$(sql_text "$ISC_PASSWORD")"
    for who in "$@"; do
      if [ "$who" = owner ]; then
        printf "SELECT 'owner-was:' || COUNT(*) FROM SEC\$USERS WHERE SEC\$USER_NAME = UPPER(%s) AND SEC\$PLUGIN = 'Srp';\n" \
          "$(sql_text "$user")"
        printf "SELECT 'client-was:' || COUNT(*) FROM SEC\$USERS WHERE SEC\$USER_NAME = UPPER(%s) AND SEC\$PLUGIN = 'Srp';\n" \
          "$(sql_text "$client")"
        printf 'CREATE OR ALTER USER %s PASSWORD %s USING PLUGIN Srp;\n' "$user" "$(sql_text "$user_password")"
        printf 'GRANT CREATE DATABASE TO USER %s;\n' "$user"
      else
        printf 'CREATE OR ALTER USER %s PASSWORD %s USING PLUGIN Srp;\n' "$client" "$(sql_text "$client_password")"
      fi
    done
    printf 'COMMIT;\nDROP DATABASE;\n'
  } | sysdba_isql)" || refused "$said"
  if [[ "$said" == *owner-was:1* ]] && [ -z "$owner_password_kept" ]; then
    owner_renewed=1
    # Without a clerks' user the clerks' PCs of an earlier set-up connect as the owner.
    [[ "$said" != *client-was:0* ]] || clerks_as_owner=1
    # The new password is kept at once where only the administrator can read it, whatever ends the run.
    [ -n "${TALLYVO_DB_PASSWORD:-}" ] || save "$admin_config" 擁有者的設定檔 "$user" "$user_password" TALLYVO_DB_PASSWORD ||
      true # shown instead; the end of the run tries the file again
  fi
}
# However the run ends once the owner's password is new, the files of an earlier set-up still hold
# the old one: the administrator's and the nightly backup's (README, Backups on the server).
tell_owner_renewed() {
  local status=$? said
  [ -n "$owner_renewed" ] || return 0
  if [ -n "${TALLYVO_DB_PASSWORD:-}" ]; then
    said="擁有者 $user 的密碼已換成 TALLYVO_DB_PASSWORD 所給的新密碼。"
  elif [ "${written[$admin_config]:-}" = "$user" ]; then
    said="擁有者 $user 的密碼已換成新的，新密碼寫在 $admin_config（只有你能讀取）。"
  else
    said="擁有者 $user 的密碼已換成新的，沒有任何檔案保存新密碼：它只顯示在上面一次，請記下。"
  fi
  said+="舊密碼仍在系統管理員的 ~/.config/tallyvo/dbadmin.txt 與伺服器上每晚備份的環境檔 /root/tallyvo-owner.env：請把前者的 Password= 與後者的 ISC_PASSWORD= 都改為新密碼，否則每晚的備份會失敗，系統管理員的 tallyvo u 也無法連線。"
  [ -z "$clerks_as_owner" ] ||
    said+="伺服器上原本沒有店員的使用者 $client：各店員電腦上以擁有者 $user 連線的 dbconfig.txt 也仍是舊密碼，在換成本設定寫出的店員設定檔之前都無法連線。"
  if [ "$status" = 0 ]; then printf '%s\n' "$said"; else printf '%s\n' "$said" >&2; fi
}
trap tell_owner_renewed EXIT
declare -A written=() # file: the user it holds
write_config() { # file user password [role]: whether the file holds them; a part of them is never left
  local text
  [ "${written[$1]:-}" != "$2" ] || return 0
  printf -v text 'Database=%s\nUser_Name=%s\nPassword=%s\n' "$server:$path" "$2" "$3"
  [ -z "${4:-}" ] || text+="RoleName=$4"$'\n'
  text+=$'SQLDialect=3\nServerCharSet=UTF8\n'
  # Whatever took the name since the check is not overwritten.
  [ ! -e "$1" ] && [ ! -L "$1" ] && mkdir -p "$(dirname "$1")" 2>/dev/null || return 1
  if (umask 077 && set -C && printf '%s' "$text" >"$1") 2>/dev/null; then
    written[$1]="$2"
  else
    rm -f "$1"
    return 1
  fi
}
# A file that cannot be written after all (a full disk, its name taken since the check) must not
# leave the password the server now holds held nowhere: a new one is shown instead, once.
declare -A shown=()
save() { # file, what it is, user, password, the variable that gives a password, [role]
  write_config "$1" "$3" "$4" "${6:-}" && return 0
  if [ -n "${!5:-}" ]; then
    echo "無法寫入$2 $1，它沒有寫出。伺服器上 $3 的密碼是 $5 所給的那一個。" >&2
  elif [ -z "${shown[$3]:-}" ]; then
    echo "無法寫入$2 $1，它沒有寫出。伺服器上 $3 的密碼是以下新密碼，沒有任何檔案保存它，只顯示這一次，請記下：$4" >&2
    shown[$3]=1
  else
    echo "無法寫入$2 $1，它沒有寫出（$3 的新密碼見上面）。" >&2
  fi
  return 1
}

if [ "${TALLYVO_EXISTING:-}" = 1 ]; then
  # The clerks' user keeps its password until the database is whole: their PCs work on as before
  # when the upgrade cannot be completed yet.
  echo "== Creating the database owner $user on $server"
  make_users owner
  echo "== Bringing $server:$path up to date as $user"
  if ! TALLYVO_DB_USER="$user" TALLYVO_DB_PASSWORD="$user_password" "$program" --upgrade-db "$server:$path"; then
    if [ -z "${TALLYVO_DB_PASSWORD:-}" ]; then
      # The owner's new password is kept where only the administrator can read it.
      if save "$admin_config" 擁有者的設定檔 "$user" "$user_password" TALLYVO_DB_PASSWORD; then
        echo "$server:$path 的更新未完成（原因見上面的說明），設定到此停止：擁有者 $user 的新密碼已寫入 $admin_config（只有你能讀取），店員的使用者 $client 與設定檔都未變更。請依說明處理後，以 TALLYVO_EXISTING=1 與該檔的密碼（TALLYVO_DB_PASSWORD）再執行一次本設定，第四個參數給另一個檔名。" >&2
      else
        echo "$server:$path 的更新未完成（原因見上面的說明），設定到此停止：擁有者 $user 的新密碼只顯示在上面，店員的使用者 $client 與設定檔都未變更。請依說明處理後，以 TALLYVO_EXISTING=1 與該密碼（TALLYVO_DB_PASSWORD）再執行一次本設定，第四個參數給可以寫入的檔名。" >&2
      fi
    else
      echo "$server:$path 的更新未完成（原因見上面的說明），設定到此停止：店員的使用者 $client 與設定檔都未變更。請依說明處理後，再以 TALLYVO_EXISTING=1 執行一次本設定。" >&2
    fi
    exit 1
  fi
  echo "== Creating the clerks' user $client on $server"
  make_users client
else
  echo "== Creating the database users $user (owner) and $client (clerks) on $server"
  make_users owner client
  echo "== Creating $server:$path, owned by $user"
  TALLYVO_DB_USER="$user" TALLYVO_DB_PASSWORD="$user_password" TALLYVO_ADMIN_PASSWORD="$admin_password" \
    "$program" --create-db "$server:$path"
fi

echo "== Giving $client the role $role"
{
  printf 'SET BAIL ON;\n'
  printf 'CONNECT %s USER %s PASSWORD %s;\n' "$(sql_text "$server:$path")" "$(sql_text "$user")" "$(sql_text "$user_password")"
  printf 'GRANT %s TO USER %s;\nCOMMIT;\n' "$role" "$client"
} | env -u ISC_USER -u ISC_PASSWORD isql-fb -q

if save "$config" 店員的設定檔 "$client" "$client_password" TALLYVO_CLIENT_PASSWORD "$role"; then
  echo "== The clerks' configuration is written to $config (readable only by you): on each clerk's PC it goes to"
  echo "   ~/.config/tallyvo/dbconfig.txt (mode 600), or beside the program of a client built from a checkout."
fi
if save "$admin_config" 擁有者的設定檔 "$user" "$user_password" TALLYVO_DB_PASSWORD; then
  echo "== The owner's configuration is written to $admin_config: it goes to the administrator's"
  echo "   ~/.config/tallyvo/dbadmin.txt only (tallyvo u, the backup), never to a clerk's PC."
fi
if [ -z "${TALLYVO_ADMIN_PASSWORD:-}" ] && [ "${TALLYVO_EXISTING:-}" != 1 ]; then
  echo "Administrator SA password of the new database: $admin_password"
fi
if [ "${written[$config]:-}" != "$client" ] || [ "${written[$admin_config]:-}" != "$user" ]; then
  echo "伺服器上的設定已完成，但上面所說的檔案沒有寫出：請記下上面的密碼；要補上設定檔，可以 TALLYVO_EXISTING=1 再執行一次本設定，第三、第四個參數給可以寫入的新檔名。" >&2
  exit 1
fi
