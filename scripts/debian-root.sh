#!/usr/bin/env bash
# Runs the suite on another Debian release, in a root of its own made from Debian's packages:
#   scripts/debian-root.sh test RELEASE [ROOT]     make (or reuse) the root, clone this
#                                                  checkout's HEAD into it, install, make test, make run
#   scripts/debian-root.sh remove RELEASE [ROOT]   take the root away
# RELEASE is 12 or 13 (or bookworm, trixie). ROOT defaults to /var/tmp/zarvok-debian-RELEASE,
# outside every checkout. Needs root: debootstrap, chroot and the bind mounts do.
set -euo pipefail

usage() { echo "usage: $0 test|remove 12|13 [ROOT]" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1 release=$2
case "$release" in
  12|bookworm) number=12 codename=bookworm ;;
  13|trixie) number=13 codename=trixie ;;
  *) echo "debian-root: Debian 12 (bookworm) and 13 (trixie) are known, not '$release'" >&2; exit 2 ;;
esac
root=${3:-/var/tmp/zarvok-debian-$number}
checkout=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

if [ "$(id -u)" -ne 0 ]; then
  echo "debian-root: run as root (debootstrap, chroot and mount need it)" >&2; exit 2
fi
case "$(realpath -m "$root")/" in
  "$checkout"/*|/) echo "debian-root: the root '$root' must lie outside the checkout" >&2; exit 2 ;;
esac

# The mounts that Wine and Xvfb need inside, in the order they are made.
mounts=(proc dev dev/pts dev/shm)

unmount_all() {
  local i m
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    m="$root/${mounts[i]}"
    if mountpoint -q "$m"; then umount "$m" || umount -l "$m"; fi
  done
}

# Written into every root made here, before anything else.
marker=.zarvok-debian-root

# One call at a time on a root: a second would take the clone away under the first.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
if ! flock -n 9; then
  echo "debian-root: another call is using $root; waiting for it" >&2
  flock 9
fi

if [ "$action" = remove ]; then
  [ -d "$root" ] || [ -d "$root.partial" ] || { echo "debian-root: no root at $root"; exit 0; }
  # Only a folder that this script made: a mistyped ROOT must not take a system folder.
  for d in "$root" "$root.partial"; do
    if [ -d "$d" ] && [ ! -f "$d/$marker" ]; then
      echo "debian-root: $d is not a root that this script made (no $marker); left alone" >&2
      exit 1
    fi
  done
  unmount_all
  size=$(du -shc --one-file-system "$root" "$root.partial" 2>/dev/null | tail -n1 | cut -f1 || true)
  # --one-file-system: never into a mount that is still there.
  rm -rf --one-file-system "$root" "$root.partial"
  rm -f "$root.lock"
  echo "debian-root: removed $root (${size:-0})"
  exit 0
fi
[ "$action" = test ] || usage

# The mirror and the security mirror that this machine's apt sources name.
apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources) awk 'BEGIN{RS=""} /Types:[^\n]*deb( |$|\n)/ {
                   u=""; s=""; n=split($0, l, "\n")
                   for (i = 1; i <= n; i++) {
                     if (l[i] ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", l[i]); split(l[i], a, " "); u=a[1] }
                     if (l[i] ~ /^Suites:/) { sub(/^Suites:[ \t]*/, "", l[i]); s=l[i] }
                   }
                   if (u != "") { m=split(s, b, " "); for (j = 1; j <= m; j++) print u, b[j] } }' "$f" ;;
      *) awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++
                           print $i, $(i + 1) }' "$f" ;;
    esac
  done
}
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$(apt_sources | awk -v s="$host_codename" '$2 == s { print $1; exit }')
security=$(apt_sources | awk -v s="$host_codename-security" '$2 == s { print $1; exit }')
if [ -z "$mirror" ]; then
  echo "debian-root: no Debian mirror for '$host_codename' in /etc/apt/sources*" >&2; exit 1
fi

phase_start=$SECONDS
phase() { echo "debian-root: [$((SECONDS - phase_start)) s] $*"; }

bash "$checkout/scripts/setup.sh" debian-root
if [ ! -x "$root/usr/bin/make" ]; then
  phase "making a Debian $number ($codename) root in $root from $mirror"
  if [ -e "$root" ] || [ -e "$root.partial" ]; then
    echo "debian-root: $root is half made or not a root: make remove-debian DEBIAN=$number first" >&2; exit 1
  fi
  mkdir "$root.partial"
  touch "$root.partial/$marker"
  # A contributor starts with git, to clone, and make, to run the README's commands;
  # everything else comes from scripts/setup.sh inside.
  debootstrap --variant=minbase --include=git,make,ca-certificates \
    "$codename" "$root.partial" "$mirror" > "$root.debootstrap.log" 2>&1 || {
      rm -rf --one-file-system "$root.partial"
      echo "debian-root: debootstrap failed; its log is $root.debootstrap.log" >&2; exit 1; }
  {
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$codename" "$codename"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [ -n "$security" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$codename"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } > "$root.partial/etc/apt/sources.list.d/debian.sources"
  rm -f "$root.partial/etc/apt/sources.list" "$root.debootstrap.log"
  mv "$root.partial" "$root"
else
  phase "reusing the Debian $number root in $root"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

trap unmount_all EXIT
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
for m in dev dev/pts dev/shm; do
  mkdir -p "$root/$m"
  mountpoint -q "$root/$m" || mount --bind "/$m" "$root/$m"
done

# A fresh clone of this checkout's HEAD: what is committed is what is tested.
commit=$(git -C "$checkout" rev-parse HEAD)
if [ -n "$(git -C "$checkout" status --porcelain --untracked-files=no)" ]; then
  echo "debian-root: note: the checkout has uncommitted changes; testing its HEAD, $commit"
fi
rm -rf "$root/src/zarvok"
mkdir -p "$root/src"
git init -q "$root/src/zarvok"
git -C "$root/src/zarvok" fetch -q --no-tags "$checkout" HEAD
git -C "$root/src/zarvok" checkout -q --detach FETCH_HEAD
[ "$(git -C "$root/src/zarvok" rev-parse HEAD)" = "$commit" ]
phase "cloned $commit into $root/src/zarvok"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    TERM="${TERM:-dumb}" LANG=C.UTF-8 bash -c "cd /src/zarvok && $1"
}
# Set-up with the network; the tests in a network namespace of their own, so that their
# X displays and wineservers can never meet the host's (abstract sockets are per namespace).
in_root "bash scripts/setup.sh" 9>&-
phase "set-up done"
export root jobs
isolated() { unshare --net bash -c "$(declare -f in_root); ip link set lo up; in_root '$1'"; }
# A failed run leaves its clone and build folder to look into; a passed one takes them
# away, some 4 GB of Wine prefixes and build.
kept() { echo "debian-root: $1 failed on Debian $number; its clone and build folder are in $root/src/zarvok" >&2; exit 1; }
isolated "make test JOBS=$jobs" 9>&- || kept "make test"
phase "make test passed on Debian $number"
isolated "make run" 9>&- || kept "make run"
phase "make run passed on Debian $number"
rm -rf "$root/src/zarvok"
echo "debian-root: the root takes $(du -sh --one-file-system "$root" | cut -f1); 'make remove-debian DEBIAN=$number' removes it"
