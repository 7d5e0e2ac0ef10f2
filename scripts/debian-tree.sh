#!/usr/bin/env bash
# Debian trees (debootstrap, minbase) kept under the build folder: they bring a Firebird
# server of the other major version than the system's to the TCP tests, and a whole Debian
# 13 system to make test-debian13.
#
#   debian-tree.sh make RELEASE DIR     make the tree of RELEASE (bookworm, trixie) with that
#                                       release's Firebird server, unless it is there already
#   debian-tree.sh test-trees TREES     make the tree the tests need beside this system's
#                                       Firebird: trixie on Debian 12, bookworm on Debian 13
#   debian-tree.sh run DIR [--bind HOST:INSIDE]... -- COMMAND...
#                                       run a command as root in the tree, with /proc, /dev
#                                       and the binds mounted only while it runs
#   debian-tree.sh remove DIR           remove a tree nothing uses
#
# A tree is complete once its stamp file is written, the last step of make; a tree without
# it is finished (its packages) or, when debootstrap itself never completed, made again.
# Mounts are made in a mount namespace of their own, so the system never sees them, and
# are undone on any exit all the same; a tree is removed only while nothing is mounted in
# it and no process runs in it. Whoever uses a tree holds a shared lock on DIR.lock, which
# make and remove take exclusively.
set -euo pipefail

self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
stamp_name=.ferrovane-tree
base_name=.ferrovane-base

die() { echo "debian-tree.sh: $*" >&2; exit 1; }

# The Firebird server packages of a release, as make installs them.
firebird_packages() {
  case "$1" in
    bookworm) echo firebird3.0-server-core firebird3.0-utils firebird3.0-server ;;
    trixie) echo firebird4.0-server-core firebird4.0-utils firebird4.0-server ;;
    *) die "unknown release '$1' (known: bookworm for Debian 12, trixie for Debian 13)" ;;
  esac
}

host_codename() {
  local VERSION_CODENAME="" VERSION_ID=""
  # shellcheck disable=SC1091
  . /etc/os-release
  case "$VERSION_CODENAME:$VERSION_ID" in
    bookworm:* | *:12) echo bookworm ;;
    trixie:* | *:13) echo trixie ;;
    *) echo "${VERSION_CODENAME:-unknown}" ;;
  esac
}

# The Debian mirror this system's apt uses, read from its sources at run time; empty when
# none is found, and debootstrap takes its own default.
host_mirror() {
  local codename="$1" f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources)
        # deb822 stanzas: the URIs of the first stanza whose Suites hold the release itself.
        awk -v suite="$codename" '
          BEGIN { RS = ""; FS = "\n" }
          {
            uris = ""; ok = 0; deb = 0
            for (i = 1; i <= NF; i++) {
              if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uris = u[1] }
              if ($i ~ /^Types:/ && $i ~ /(^|[ \t])deb([ \t]|$)/) deb = 1
              if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == suite) ok = 1 }
            }
            if (ok && deb && uris != "") { print uris; exit }
          }' "$f"
        ;;
      *)
        awk -v suite="$codename" '$1 == "deb" {
            i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /^\[/ || $i ~ /\]$/) i++
            if ($(i + 1) == suite) { print $i; exit }
          }' "$f"
        ;;
    esac
  done | head -n 1
}

# The propagation of a new mount namespace, so that no mount made in it reaches the
# system's: every mount private, except in a tree run from inside another, where / is no
# mount point and the namespace around is private already.
propagation() {
  if mountpoint -q /; then echo private; else echo unchanged; fi
}

# Mount points at or under a folder, as this mount namespace sees them.
mounts_under() {
  local dir
  dir="$(realpath -m "$1")"
  awk -v d="$dir" '{ p = $5; gsub(/\\040/, " ", p); if (p == d || index(p, d "/") == 1) print p }' /proc/self/mountinfo
}

# Processes whose root folder is in the tree (a server or build still running there).
processes_in() {
  local dir p root
  dir="$(realpath -m "$1")"
  for p in /proc/[0-9]*; do
    root="$(readlink "$p/root" 2>/dev/null)" || continue
    case "$root" in "$dir" | "$dir"/*) echo "${p#/proc/}" ;; esac
  done
}

# Removes a tree (or a half-made one) only when nothing is mounted in it and nothing runs
# in it: rm would otherwise reach into the system's /dev or the sources bound there.
remove_tree() {
  local dir="$1" m p
  [ -e "$dir" ] || return 0
  m="$(mounts_under "$dir")"
  [ -z "$m" ] || die "not removing $dir: mounted in it: ${m//$'\n'/ }"
  p="$(processes_in "$dir")"
  [ -z "$p" ] || die "not removing $dir: processes run in it: ${p//$'\n'/ }"
  rm -rf --one-file-system "$dir"
}

# Takes the tree's lock on file descriptor 9: exclusive (make, remove) or shared (run).
lock_tree() { # dir mode(-x|-s) [what it waits for]
  mkdir -p "$(dirname "$1")"
  exec 9>>"$1.lock"
  if ! flock -n "$2" 9; then
    echo "debian-tree.sh: waiting for ${3:-another user of} $1 ..." >&2
    flock "$2" 9
  fi
}

make_tree() {
  local release="$1" dir packages want mirror log
  dir="$(realpath -m "$2")"
  packages="$(firebird_packages "$release")"
  # The stamp names what make put in the tree: a tree made by an older make is finished anew.
  want="release=$release packages=$packages layout=2"
  [ "$(cat "$dir/$stamp_name" 2>/dev/null)" = "$want" ] && return 0

  [ "$(id -u)" -eq 0 ] || die "making a Debian tree needs root (debootstrap, chroot)"
  command -v debootstrap >/dev/null || die "debootstrap is missing: run make deps (scripts/install-deps.sh)"
  lock_tree "$dir" -x "another make of"
  [ "$(cat "$dir/$stamp_name" 2>/dev/null)" = "$want" ] && return 0

  local started=$SECONDS
  if [ ! -f "$dir/$base_name" ]; then
    # Nothing, or what an interrupted debootstrap left: begun again from nothing.
    remove_tree "$dir"
    mirror="$(host_mirror "$(host_codename)")"
    echo "debian-tree.sh: making a Debian $release tree in $dir (debootstrap, a few minutes) ..." >&2
    log="$(dirname "$dir")/$(basename "$dir").debootstrap.log"
    # debootstrap mounts /proc and /sys in the tree while it works: in a namespace of its
    # own, those mounts go with it even when it is killed.
    if ! unshare --mount --propagation "$(propagation)" -- \
      debootstrap --variant=minbase "$release" "$dir" ${mirror:+"$mirror"} >"$log" 2>&1; then
      tail -n 20 "$log" >&2
      die "debootstrap of $release failed (whole log: $log)"
    fi
    touch "$dir/$base_name"
  fi
  rm -f "$dir/$stamp_name"
  # Packages installed in the tree must not start their services: the tests start
  # servers of their own, on ports of their own.
  printf '#!/bin/sh\n# No service starts in this tree.\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  # debootstrap writes no hosts file, and the Firebird server looks up the loopback
  # address by its name before it listens.
  [ -s "$dir/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$dir/etc/hosts"
  echo "debian-tree.sh: installing $packages in the $release tree ..." >&2
  # shellcheck disable=SC2086
  "$self" run "$dir" --locked -- sh -c "dpkg --configure -a && apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends $packages >/dev/null && apt-get clean"
  echo "$want" >"$dir/$stamp_name"
  echo "debian-tree.sh: the $release tree is ready ($((SECONDS - started)) s)" >&2
}

run_in_tree() {
  local dir binds=() locked=""
  dir="$(realpath -m "$1")"
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --bind) binds+=("$2"); shift 2 ;;
      --locked) locked=1; shift ;;
      --) shift; break ;;
      *) die "run: unexpected '$1' (want -- before the command)" ;;
    esac
  done
  [ $# -gt 0 ] || die "run: no command"
  [ "$(id -u)" -eq 0 ] || die "running in a Debian tree needs root (chroot, mount)"
  [ -f "$dir/$base_name" ] || die "$dir is no Debian tree made by this script"
  [ -n "$locked" ] || lock_tree "$dir" -s "the make of"
  # Into a mount namespace of our own: should this script be killed outright, its mounts
  # go with the namespace instead of staying behind in the tree.
  exec unshare --mount --propagation "$(propagation)" -- "$self" __inside "$dir" "${binds[@]/#/--bind=}" -- "$@"
}

# What inside has mounted, undone last first; global, since the exit trap runs outside it.
mounted=()
undo() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}

inside() {
  local dir="$1" b host target status=0
  shift
  trap undo EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  mount -t proc proc "$dir/proc"
  mounted+=("$dir/proc")
  mount --rbind /dev "$dir/dev"
  mounted+=("$dir/dev")
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    b="${1#--bind=}"
    host="${b%%:*}"
    target="$dir/${b#*:}"
    mkdir -p "$target"
    mount --bind "$host" "$target"
    mounted+=("$target")
    shift
  done
  shift
  # Name lookups inside work as they do here.
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  chroot "$dir" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive ${CI:+CI="$CI"} "$@" || status=$?
  undo
  return $status
}

# The whole script is read before anything runs: a run lasts long, and bash would
# otherwise go on reading this file where it left off, though it may have changed.
main() {
  command="${1:-}"
  [ $# -gt 0 ] && shift
  case "$command" in
    make)
      [ $# -eq 2 ] || die "usage: debian-tree.sh make RELEASE DIR"
      make_tree "$1" "$2"
      ;;
    test-trees)
      [ $# -eq 1 ] || die "usage: debian-tree.sh test-trees TREES_DIR"
      case "$(host_codename)" in
        bookworm) make_tree trixie "$1/trixie" ;;
        trixie) make_tree bookworm "$1/bookworm" ;;
        *) die "no tree for this system: Debian 12 (bookworm) and 13 (trixie) are known" ;;
      esac
      ;;
    run)
      [ $# -ge 3 ] || die "usage: debian-tree.sh run DIR [--bind HOST:INSIDE]... -- COMMAND..."
      run_in_tree "$@"
      ;;
    remove)
      [ $# -eq 1 ] || die "usage: debian-tree.sh remove DIR"
      [ -e "$1" ] || exit 0
      dir="$(realpath -m "$1")"
      mkdir -p "$(dirname "$dir")"
      exec 9>>"$dir.lock"
      flock -n -x 9 || die "not removing $dir: it is in use (a server or a run holds $dir.lock)"
      remove_tree "$dir"
      rm -f "$dir.debootstrap.log" "$dir.lock"
      ;;
    __inside)
      inside "$@"
      ;;
    *)
      die "usage: debian-tree.sh make|test-trees|run|remove ... (see the head of the script)"
      ;;
  esac
}

main "$@"; exit $?
