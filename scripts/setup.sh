#!/usr/bin/env bash
# Installs everything the build, the tests and the simulator need, on Debian 12 or 13.
# Idempotent: does nothing when every package is already there.
#   scripts/setup.sh              what make test needs
#   scripts/setup.sh debian-root  that, and what scripts/debian-root.sh needs
# Packages are named without a version wherever Debian picks one for the release
# (libclang-rt-dev goes with its clang, g++-multilib brings the 32-bit libstdc++ of its g++).
set -euo pipefail

supported="Debian 12 (bookworm) and Debian 13 (trixie)"

packages=(
  cmake make ninja-build
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth
  googletest libtomlplusplus-dev nlohmann-json3-dev
  clang libclang-rt-dev g++-multilib
  clang-format
  chromium python3 python3-pil python3-pefile
  zip unzip e2fsprogs locales tmux
)
for group in "$@"; do
  case "$group" in
    debian-root) packages+=(debootstrap iproute2 util-linux) ;;
    *) echo "setup: unknown group '$group' (known: debian-root)" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

release=$( (. /etc/os-release && echo "${ID:-} ${VERSION_ID:-}|${PRETTY_NAME:-}") 2>/dev/null || echo "|a system without /etc/os-release")
case "${release%%|*}" in
  "debian 12"|"debian 13") ;;
  *) echo "setup: $supported are supported, not ${release#*|}: install the packages listed in scripts/setup.sh by hand" >&2
     exit 1 ;;
esac

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
