#!/usr/bin/env bash
# Creates the demo database (a few tables with rows) if it is not there yet, or makes it
# again when the installed Firebird writes another on-disk structure (ODS) than the file
# has: Firebird 3 makes ODS 12, Firebird 4 ODS 13, and neither opens the other's.
set -euo pipefail
target="${1:-demo/demo.fdb}"
mkdir -p "$(dirname "$target")"
target="$(cd "$(dirname "$target")" && pwd)/$(basename "$target")"
here="$(cd "$(dirname "$0")" && pwd)"

# The major ODS version of a database file: a 16-bit little-endian number at offset 0x12
# of the header page, with 0x8000 set for Firebird's own structures.
ods_of() {
  local bytes
  read -r -a bytes < <(od -An -tu1 -j18 -N2 "$1" 2>/dev/null)
  [ ${#bytes[@]} -eq 2 ] || return 1
  echo $(((bytes[1] * 256 + bytes[0]) & 0x7fff))
}

# What the installed engine writes, read from a database it makes for the purpose.
engine_ods() {
  local scratch ods
  scratch="$(mktemp -d)"
  echo "CREATE DATABASE '$scratch/ods.fdb' USER 'SYSDBA';" | isql-fb -q >/dev/null
  ods="$(ods_of "$scratch/ods.fdb")"
  rm -rf "$scratch"
  echo "$ods"
}

if [ -f "$target" ]; then
  have="$(ods_of "$target" || echo unknown)"
  want="$(engine_ods)"
  [ "$have" != "$want" ] || exit 0
  echo "$target has on-disk structure $have, the installed Firebird makes $want: making it again"
  rm -f "$target"
fi
{
  echo "CREATE DATABASE '$target' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
  cat "$here/demo.sql"
} | isql-fb -q -bail -sqldialect 3 >/dev/null
echo "created $target"
