#!/bin/sh
# Prepares plugin folders that even root cannot write (chattr +i), runs the test
# command with ZARVOK_LOCKED_ROOT naming them, and unlocks and removes them after.
#   run-locked.sh ROOT FIXTURE_MODULE command [args...]
# Where chattr +i does not work, the command runs without ZARVOK_LOCKED_ROOT and
# the locked cases report themselves as skipped.
root=$1
module=$2
shift 2

unlock() {
  [ -d "$root" ] && chattr -R -i "$root" 2>/dev/null
  rm -rf "$root"
}

unlock
mkdir -p "$root/dir" "$root/empty-dir" "$root/file"
for d in dir empty-dir file; do cp "$module" "$root/$d/Zarvok.asi"; done
printf '; mine\r\n[main]\r\nstate= 0\r\nkey=65\r\n' > "$root/dir/Zarvok.ini"
cp "$root/dir/Zarvok.ini" "$root/file/Zarvok.ini"
if chattr +i "$root/dir" "$root/empty-dir" "$root/file/Zarvok.ini" 2>/dev/null; then
  export ZARVOK_LOCKED_ROOT="$root"
else
  echo "run-locked: chattr +i failed here; the locked cases will be skipped" >&2
fi

"$@"
rc=$?
unlock
exit $rc
