# Sourced by the scripts that run Firebird's tools, to tell a person in plain words what went wrong
# on the mistakes one makes (a wrong password, a server out of reach, a file or folder that is not
# there) instead of the tool's own text.
#
# firebird_failure TEXT: the kind of failure the tool's TEXT (isql-fb's or gbak's) reports:
# password, unreachable, not-owner, not-allowed, no-folder, folder-refused, exists, no-database,
# backup-file, or other.
firebird_failure() {
  case "$1" in
  *"user name and password are not defined"*) echo password ;;
  *"Unable to complete network request"*) echo unreachable ;;
  *"must be either SYSDBA or owner"*) echo not-owner ;;
  *"not allowed by server configuration"*) echo not-allowed ;;
  *"trying to create file"*"No such file or directory"*) echo no-folder ;;
  *"trying to create file"*"Permission denied"*) echo folder-refused ;;
  *"trying to create file"*"File exists"*) echo exists ;;
  *"trying to open file"*"No such file or directory"*) echo no-database ;;
  *"cannot open backup file"*) echo backup-file ;;
  *) echo other ;;
  esac
}

# The host part of a "host[/port]:path" database name, for messages.
database_host() {
  local host="${1%%:*}"
  echo "${host%%/*}"
}
