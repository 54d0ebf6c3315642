#!/usr/bin/env bash
# The shipped Zarvok.asi stays within its size budget; the sizes of its sections are
# printed for the log. The budget is for what ships, a release build: in a Debug
# build the test is skipped (status 77).
#   tests/release/size-budget.sh SOURCE_DIR ZARVOK_ASI BUDGET_BYTES CONFIG
set -uo pipefail
src=$1
asi=$2
budget=$3
config=$4
if [ "$config" = Debug ]; then
  echo "skipped: the size budget is for release builds; this is a $config build"
  exit 77
fi

size=$(stat -c %s "$asi") || exit 1
"$src/scripts/pe_info.py" sections "$asi" || exit 1
if [ "$size" -gt "$budget" ]; then
  echo "FAIL: Zarvok.asi is $size bytes, over its budget of $budget bytes"
  exit 1
fi
echo "Zarvok.asi: $size bytes, budget $budget bytes"
