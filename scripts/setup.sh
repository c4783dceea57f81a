#!/usr/bin/env bash
# Installs every Debian package Tallyvo needs to build, run and test. Idempotent.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache lld pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libopencc-dev opencc libxlsxwriter-dev libcurl4-openssl-dev libarchive-dev libsodium-dev
  zlib1g-dev libjpeg-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth libxcb1-dev libxcb-xtest0-dev
  poppler-utils python3-openpyxl zbar-tools
  unixodbc-dev tdsodbc libsqliteodbc
)
missing=()
for p in "${PKGS[@]}"; do
  grep -q "install ok installed" <<<"$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # the server package asks for a SYSDBA password; answer it up front
  echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
