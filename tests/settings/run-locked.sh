#!/bin/sh
# Prepares plugin folders that even root cannot write (chattr +i), runs the test
# command with ZARVOK_LOCKED_ROOT naming them, and unlocks and removes them after.
#   run-locked.sh ROOT FIXTURE_MODULE command [args...]
# Where chattr +i does not work, the command does not run and the wrapper exits 77,
# which ctest reports as skipped; so a skip means only that, and a failure always fails.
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
if ! chattr +i "$root/dir" "$root/empty-dir" "$root/file/Zarvok.ini" 2>/dev/null; then
  echo "run-locked: chattr +i failed here; the locked cases are skipped" >&2
  unlock
  exit 77
fi
export ZARVOK_LOCKED_ROOT="$root"

"$@"
rc=$?
unlock
exit $rc
