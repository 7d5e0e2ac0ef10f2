#!/usr/bin/env bash
# Installs everything Ferrovane needs to build, test and run on Debian 12 or 13.
# Safe to run again: packages already present are skipped quickly.
set -euo pipefail

VERSION_CODENAME="" VERSION_ID=""
# shellcheck disable=SC1091
[ -r /etc/os-release ] && . /etc/os-release
# Each release has its own Firebird: 3.0 in Debian 12, 4.0 in Debian 13.
case "$VERSION_CODENAME:$VERSION_ID" in
  bookworm:* | *:12) firebird=(firebird3.0-server-core firebird3.0-utils firebird3.0-server) ;;
  trixie:* | *:13) firebird=(firebird4.0-server-core firebird4.0-utils firebird4.0-server) ;;
  *)
    echo "install-deps.sh: this is ${PRETTY_NAME:-an unknown system}; the packages are known for" \
      "Debian 12 (bookworm) and Debian 13 (trixie) only" >&2
    exit 1
    ;;
esac

# Unversioned names where Debian has them, so each release brings its own compilers and
# tools. debootstrap makes the Debian tree that brings the other release's Firebird server
# to the tests.
packages=(
  g++ cmake ninja-build pkg-config make
  "${firebird[@]}" libfbclient2 firebird-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgsf-1-dev libgtest-dev libzip-dev libexpat1-dev libreadstat-dev
  mdbtools-dev unixodbc-dev odbcinst libsqliteodbc
  # clang-format is 14 on Debian 12, the version .clang-format was laid out with; with
  # another version make format-check says it skips the check.
  time locales clang-format python3
  clang libclang-rt-dev
  debootstrap
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# A German locale lets the tests read real regional settings (day-first dates, decimal
# comma) instead of only the C locale's.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v locale-gen >/dev/null || return 0
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
# The server package must not start or keep a system service: tests start their own.
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
