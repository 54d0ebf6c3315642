#!/bin/sh
# Runs the command in a Unix locale that this machine need not have installed: Wine
# takes its ANSI code page from the locale's name and names Unix files in the
# locale's character set, which stays ASCII for a locale that is missing (non-ASCII
# names then cannot be made). The locale is made once with localedef (Debian's
# locales package) into ROOT, which LOCPATH then names.
#   run-in-locale.sh ROOT LOCALE command [args...]     LOCALE as ja_JP.UTF-8
root=$1
locale=$2
shift 2
if [ ! -f "$root/$locale/LC_CTYPE" ]; then
  mkdir -p "$root" || exit 1
  rm -rf "$root/$locale.new"
  if ! localedef -i "${locale%%.*}" -f UTF-8 "$root/$locale.new"; then
    echo "run-in-locale: localedef cannot make $locale (is the locales package installed?)" >&2
    exit 1
  fi
  rm -rf "$root/$locale"
  mv "$root/$locale.new" "$root/$locale"
fi
LOCPATH=$root LC_ALL=$locale LANG=$locale exec "$@"
