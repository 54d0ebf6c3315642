#!/usr/bin/env bash
# The player's README.txt documents what the shipped files do: the first line and the
# default hotkey of the shipped Zarvok.ini, and every text that Zarvok.asi shows, each
# as the built plugin holds it and never broken over two lines. It reads as a player
# reads it: 80 columns at most, and the sections a player looks for, in order, with
# what goes wrong answered under Troubleshooting.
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

# Texts the player sees: as the plugin holds them (the error formats with %s for the
# engine's file name), and as README.txt writes them, in quotes.
plugin_texts=(
  "Zarvok Mod Activated!"
  "Zarvok Mod Inactivated!"
  "Zarvok Mod state not saved!"
  "Be Careful!"
  "ScriptDragon plugin critical error"
  "Can't load %s, download latest version from "
  "ScriptDragon engine dll \`%s\` has not all needed functions inside, exiting"
)
readme_texts=(
  "Zarvok Mod Activated!"
  "Zarvok Mod Inactivated!"
  "Zarvok Mod state not saved!"
  "Be Careful!"
  "ScriptDragon plugin critical error"
  "Can't load ScriptDragon.dll, download latest version from <web address>"
  "ScriptDragon engine dll \`ScriptDragon.dll\` has not all needed functions inside, exiting"
)
for i in "${!plugin_texts[@]}"; do
  grep -qaF -- "${plugin_texts[$i]}" "$asi" || fail "Zarvok.asi does not hold the text '${plugin_texts[$i]}'"
  grep -qF -- "\"${readme_texts[$i]}\"" <<<"$text" || fail "README.txt does not explain \"${readme_texts[$i]}\""
done

# 80 columns, so that it reads in any window and prints whole. Only a line that holds
# nothing but a quoted text of the plugin may be longer: the player looks for the
# text as the game shows it.
while IFS= read -r line; do
  [ ${#line} -le 80 ] && continue
  whole=0
  for quoted in "${readme_texts[@]}"; do
    [ "$(sed -E 's/^ *//' <<<"$line")" = "\"$quoted\"" ] && whole=1
  done
  [ $whole -eq 1 ] || fail "README.txt has a line of ${#line} columns, more than 80: $line"
done <<<"$text"

# A quoted text of the plugin is never broken over two lines, so that a player who
# looks for it finds it: it is on single lines as often as in the running text.
joined=$(tr '\n' ' ' <<<"$text" | tr -s ' ')
for quoted in "${readme_texts[@]}"; do
  [ "$(grep -oF -- "\"$quoted\"" <<<"$joined" | wc -l)" = "$(grep -oF -- "\"$quoted\"" <<<"$text" | wc -l)" ] ||
    fail "README.txt breaks \"$quoted\" over two lines"
done

# The sections a player looks for, in this order; others may come between them. A
# section's title is a line underlined with as many dashes as it has characters.
sections=(
  "What it does"
  "Install"
  "Is it working?"
  "The settings file Zarvok.ini"
  "Choosing the hotkey"
  "What the messages mean"
  "Troubleshooting"
  "Compatibility"
  "Switching off and uninstalling"
  "Reporting a crash"
  "Technical details"
  "Version history"
)
titles=$(awk 'NR > 1 && /^-+$/ && length($0) == length(previous) {print NR - 1 ":" previous}
              {previous = $0}' <<<"$text")
next=0
while IFS=: read -r _ title; do
  [ $next -lt ${#sections[@]} ] && [ "$title" = "${sections[$next]}" ] && next=$((next + 1))
done <<<"$titles"
[ $next -eq ${#sections[@]} ] ||
  fail "README.txt lacks the section \"${sections[$next]}\" after the ones before it; its sections: $(cut -d: -f2 <<<"$titles" | paste -sd '|')"

# The text of one section, from under its title to the next title.
section() { # TITLE
  local first last
  first=$(grep -m1 ":$1\$" <<<"$titles" | cut -d: -f1)
  last=$(awk -F: -v f="$first" '$1 > f {print $1 - 1; exit}' <<<"$titles")
  sed -n "$((first + 2)),${last:-\$}p" <<<"$text"
}

# What goes wrong is answered under Troubleshooting: the box's two texts, the warning
# shown again and again, the state that was not saved.
troubleshooting=$(section Troubleshooting)
for quoted in "${readme_texts[5]}" "${readme_texts[6]}" "Be Careful!" "Zarvok Mod state not saved!"; do
  grep -qF -- "\"$quoted\"" <<<"$troubleshooting" || fail "README.txt's Troubleshooting does not answer \"$quoted\""
done
echo "README.txt matches the shipped files"
