#!/usr/bin/env bash
# Installs everything the build, the tests and the simulator need on Debian 12.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake make ninja-build
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth
  googletest libtomlplusplus-dev nlohmann-json3-dev
  clang libclang-rt-14-dev libc6-dev-i386 lib32stdc++-12-dev gcc-multilib
  clang-format
  chromium python3 python3-pil python3-pefile
  zip unzip e2fsprogs locales tmux
)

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

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
