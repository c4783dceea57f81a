# Writes a header naming the upgrade's own code by a hash of its files, so a database stamped by
# one build of the upgrade is checked again by any build whose upgrade differs.
# cmake -DOUT=<header> -DFILES=<file|file|...> -P Fingerprint.cmake
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(all "")
foreach(f IN LISTS files)
  file(SHA256 "${f}" h)
  string(APPEND all "${h}")
endforeach()
string(SHA256 sum "${all}")
string(SUBSTRING "${sum}" 0 16 sum)
file(WRITE "${OUT}" "#pragma once\n#define TALLYVO_UPGRADE_FINGERPRINT \"${sum}\"\n")
