#!/usr/bin/env bash
# The player's README.txt documents what the shipped files do: the first line and the
# default hotkey of the shipped Zarvok.ini, and every text that Zarvok.asi shows, each
# as the built plugin holds it.
#   tests/release/docs-match.sh UNPACKED_DIR
set -euo pipefail

dir=$1
readme=$dir/README.txt
ini=$dir/Zarvok.ini
asi=$dir/Zarvok.asi
fail() { echo "FAIL: $*" >&2; exit 1; }
text=$(tr -d '\r' <"$readme")

first_line=$(head -n 1 "$ini" | tr -d '\r')
grep -qxF "    $first_line" <<<"$text" || fail "README.txt does not show the shipped first line '$first_line'"
key_line=$(tr -d '\r' <"$ini" | grep -E '^key=' ) || fail "Zarvok.ini has no key line"
code=$(sed -E 's/^key= *//' <<<"$key_line")
grep -qF "$key_line" <<<"$text" || fail "README.txt does not show the shipped line '$key_line'"
grep -qE "^ +F10 \(default\) +$code( |$)" <<<"$text" || fail "README.txt's key table does not mark $code as the default"

# Texts the player sees, as the plugin holds them (the error formats with %s for the
# engine's file name), and as README.txt writes them.
check() { # PLUGIN_TEXT README_TEXT
  grep -qaF -- "$1" "$asi" || fail "Zarvok.asi does not hold the text '$1'"
  grep -qF -- "\"$2" <<<"$text" || fail "README.txt does not explain \"$2\""
}
check "Zarvok Mod Activated!" "Zarvok Mod Activated!\""
check "Zarvok Mod Inactivated!" "Zarvok Mod Inactivated!\""
check "Zarvok Mod state not saved!" "Zarvok Mod state not saved!\""
check "Be Careful!" "Be Careful!\""
check "ScriptDragon plugin critical error" "ScriptDragon plugin critical error\""
check "Can't load %s, download latest version from " "Can't load ScriptDragon.dll, download latest version from <web address>\""
check "ScriptDragon engine dll \`%s\` has not all needed functions inside, exiting" \
      "ScriptDragon engine dll \`ScriptDragon.dll\` has not all needed functions inside, exiting\""
echo "README.txt matches the shipped files"
