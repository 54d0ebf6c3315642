#!/bin/sh
# Prepares plugin folders that hold Linux symbolic links, which a Win32 program cannot
# make under Wine (Wine 8's CreateSymbolicLinkW reports success and makes nothing),
# runs the test command with ZARVOK_LINKED_ROOT naming them, and removes them after.
#   run-linked.sh ROOT FIXTURE_MODULE command [args...]
# The links stand where the writer would write: at Zarvok.ini.tmp, the temporary name
# of older versions, and at Zarvok.~00, the first temporary name of this one (the test
# checks that it is), and at Zarvok.ini itself. Each leads to Zarvok.ini, to a
# read-only file outside the plugin folder, or nowhere.
root=$1
module=$2
shift 2

set -e
rm -rf "$root"
mkdir -p "$root/outside"
printf 'a file of the player'"'"'s\r\n' > "$root/outside/read-only.txt"
printf '; staged\r\n[main]\r\nstate= 0\r\nkey=66\r\n' > "$root/outside/linked.ini"
cp "$root/outside/linked.ini" "$root/outside/read-only.ini"
chmod a-w "$root/outside/read-only.txt" "$root/outside/read-only.ini"

plugin_folder() {
  mkdir -p "$root/$1"
  cp "$module" "$root/$1/Zarvok.asi"
  if [ -n "$2" ]; then
    printf '; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n' > "$root/$1/Zarvok.ini"
  fi
}
for target in to-settings:Zarvok.ini outside:../outside/read-only.txt dangling:missing; do
  name=leftover-${target%%:*}
  plugin_folder "$name" with-settings
  ln -s "${target#*:}" "$root/$name/Zarvok.ini.tmp"
  ln -s "${target#*:}" "$root/$name/Zarvok.~00"
done
for target in linked:../outside/linked.ini read-only:../outside/read-only.ini dangling:missing; do
  name=settings-${target%%:*}
  plugin_folder "$name"
  ln -s "${target#*:}" "$root/$name/Zarvok.ini"
done

set +e
export ZARVOK_LINKED_ROOT="$root"
"$@"
rc=$?
rm -rf "$root"
exit $rc
