#!/usr/bin/env bash
# scripts/symbolize.sh read as a modder reads a player's crash report: places inside
# known functions, their addresses taken from the symbol table here, given as module
# and offset, as a bare offset and as an absolute address with a load base, with the
# symbols zip and with the build folder; places that are not code; bad input, and a
# seeded fuzz of it.
# PACKAGE_DIR is what tests/release/package-contents.sh made: dist/ and unpacked/.
#   tests/release/symbolize-test.sh SOURCE_DIR BUILD_DIR PACKAGE_DIR
set -uo pipefail
src=$1
build=$2
zip=$(ls "$3"/dist/Zarvok-*-win32-symbols.zip)
shipped=$3/unpacked/Zarvok.asi
symbolize=$src/scripts/symbolize.sh
debug=$build/bin/Zarvok.asi.debug
fail=0
problem() { echo "FAIL: $*"; fail=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image_base=$("$src/scripts/pe_info.py" headers "$debug" | awk '$1 == "image_base" {print $2}')
symbols=$("$src/scripts/pe_info.py" functions "$debug")
# The offset (RVA) of a byte inside a function: its address in the symbol table, plus one.
inside() { # SYMBOL
  local address
  address=$(awk -v name="$1" '$2 == name {print $1}' <<<"$symbols")
  [ -n "$address" ] || { problem "no symbol $1 in $debug"; echo 0; return; }
  printf '0x%x' $((16#$address + 1 - image_base))
}

# run EXPECTED_STATUS ARGS...: stdout in $work/out, stderr in $work/err.
run() {
  local expected=$1
  shift
  bash "$symbolize" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [ $status -ne "$expected" ]; then
    problem "symbolize $* exited $status, expected $expected: $(cat "$work/out" "$work/err")"
    return 1
  fi
}

# Known functions: the outermost frame (the last line) names the function and its file.
rows=(
  "_PluginMain PluginMain behaviour/ControlLoop.cpp"
  "_DllMain@12 DllMain@12 plugin/PluginEntry.cpp"
  "__Z10BindEngineP11HINSTANCE__ BindEngine(HINSTANCE__*) plugin/PluginEntry.cpp"
  "__Z11ControlPassv ControlPass() behaviour/ControlLoop.cpp"
)
for row in "${rows[@]}"; do
  read -r symbol function file <<<"$row"
  offset=$(inside "$symbol")
  base=0x6a2b0000
  address=$(printf '0x%X' $((base + offset)))
  for form in "--symbols $zip Zarvok.asi+$offset" "--symbols $build zarvok+${offset#0x}" \
    "--symbols $debug $offset" "--symbols $zip --base $base $address"; do
    # shellcheck disable=SC2086
    run 0 $form || continue
    last=$(tail -n 1 "$work/out")
    [[ $last =~ ^\ +(\(inlined\ by\)\ )?"$function"\ at\ "$file":[0-9]+$ ]] ||
      problem "symbolize $form: expected $function at $file:LINE last, got: $(cat "$work/out")"
    head -n 1 "$work/out" | grep -qF "Zarvok.asi+$offset: $function+0x1" ||
      problem "symbolize $form: expected 'Zarvok.asi+$offset: $function+0x1' first, got: $(head -n 1 "$work/out")"
  done
done

# Several places at once; one that is not code makes the status 1 but the others are
# still answered.
pm=$(inside _PluginMain)
if run 1 --symbols "$zip" "Zarvok.asi+$pm" Zarvok.asi+0x10 Zarvok.asi+0x7fffff "Zarvok.asi+$(inside _DllMain@12)"; then
  out=$(cat "$work/out")
  grep -q "^Zarvok.asi+0x10: in Zarvok.asi's headers, not in its code$" <<<"$out" || problem "headers: $out"
  grep -q "^Zarvok.asi+0x7fffff: outside Zarvok.asi$" <<<"$out" || problem "outside: $out"
  [ "$(grep -c ' at plugin/PluginEntry.cpp:\| at behaviour/ControlLoop.cpp:' <<<"$out")" -ge 2 ] ||
    problem "the places in code were not answered: $out"
fi

# The symbols zip belongs to the Zarvok.asi of the players' zip (its debug link names
# the symbols' CRC-32), and to no other.
run 0 --symbols "$zip" --asi "$shipped" "Zarvok.asi+$pm"
cp "$debug" "$work/Zarvok.asi.debug"
printf 'x' >>"$work/Zarvok.asi.debug"
run 2 --symbols "$work/Zarvok.asi.debug" --asi "$shipped" "Zarvok.asi+$pm" &&
  { grep -q "is not the Zarvok.asi of these symbols" "$work/err" || problem "mismatch: $(cat "$work/err")"; }

# Bad input gives status 2 and one line on stderr naming the problem, and nothing on
# stdout.
bad_rows=(
  "other module|--symbols $zip KERNEL32.dll+0x1A2B|not in Zarvok.asi"
  "not hexadecimal|--symbols $zip Zarvok.asi+0x1G|bad offset"
  "more than 32 bits|--symbols $zip 0x123456789|bad location"
  "below the base|--symbols $zip --base 0x10000000 0x0FFFFFFF|below the load base"
  "offset with a base|--symbols $zip --base 0x10000000 Zarvok.asi+0x10|--base is for absolute"
  "no symbols there|--symbols $work/none.zip Zarvok.asi+0x10|no symbols zip"
  "not a symbols file|--symbols $src/package/README.txt Zarvok.asi+0x10|not a Windows module"
  "symbols without debug information|--symbols $shipped Zarvok.asi+0x10|no debug information"
  "no location|--symbols $zip|usage"
  "--asi given the debug file|--symbols $zip --asi $debug Zarvok.asi+0x10|has no debug link"
  "--asi given another module|--symbols $zip --asi $build/bin/zarvok-sim.exe Zarvok.asi+0x10|has no debug link"
  "--asi given a text file|--symbols $zip --asi $src/package/README.txt Zarvok.asi+0x10|has no debug link"
)
for row in "${bad_rows[@]}"; do
  IFS='|' read -r name args message <<<"$row"
  # shellcheck disable=SC2086
  run 2 $args || continue
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q -- "$message" "$work/err" && [ ! -s "$work/out" ] ||
    problem "$name: expected one line with '$message' on stderr, got: $(cat "$work/out" "$work/err")"
done

# A seeded fuzz of locations: any input ends with 0, 1 or 2; 2 with exactly one line
# on stderr; never a shell error.
RANDOM=13
chars='0123456789abcdefABCDEFxX+-. Zarvok.asi@!$%*()/\'
for _ in $(seq 1 150); do
  input=
  for _ in $(seq 1 $((RANDOM % 20))); do input+=${chars:$((RANDOM % ${#chars})):1}; done
  bash "$symbolize" --symbols "$debug" -- "$input" >"$work/out" 2>"$work/err"
  status=$?
  lines=$(wc -l <"$work/err")
  if ! { [ $status -le 1 ] && [ "$lines" -eq 0 ]; } && ! { [ $status -eq 2 ] && [ "$lines" -eq 1 ]; }; then
    problem "input '$input': status $status, stderr: $(cat "$work/err")"
  fi
  if grep -q "line [0-9]*:" "$work/err"; then problem "input '$input': shell error $(cat "$work/err")"; fi
done

[ $fail -eq 0 ] && echo "symbolize: every place answered as expected"
exit $fail
