BUILD   ?= build
PRESET  ?= win32
JOBS    ?= $(shell nproc)
# Wineservers for the test suite: each answers its processes one request at a time, so
# a parallel run shares out over several prefixes (scripts/wine-env.sh, wine-run.sh).
WINE_SERVERS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? n : 4 )))
WINEENV  = xvfb-run -a scripts/wine-env.sh $(BUILD)/wineprefix
TESTENV  = ZARVOK_WINE_SERVERS=$(WINE_SERVERS) $(WINEENV)
# The test suite of $(BUILD) and its settings, kept here rather than in a test preset:
# given --preset, ctest 3.25 runs the preset's own build folder whatever --test-dir
# says, so another BUILD would test build/.
CTEST    = ctest --test-dir $(BUILD) --output-on-failure --no-tests=error --timeout 600

.PHONY: all help setup configure build test goldens fuzz run bench dist compare symbolize \
  mutants test-debian remove-debian clean

## The targets. Each makes what it needs first, and all but help, clean and
## remove-debian run setup, which is quick when everything is there; `make` alone is
## `make build`. BUILD=dir names another build folder (default build), PRESET= another
## configure preset (win32; win32-debug is the one without optimisation), JOBS= the
## parallel jobs (the number of CPUs).

all: build

# Each target's `## ` lines above it are its entry in this list.
## this list
help:
	@awk 'function say(line, indent, words, w, i, fresh) { fresh = line == ""; \
	    for (i = 1; i <= w; i++) { \
	      if (!fresh && length(line) + 1 + length(words[i]) > 80) { \
	        print line; line = sprintf("%*s", indent, ""); fresh = 1 } \
	      line = line (fresh ? "" : " ") words[i]; fresh = 0 } \
	    print line } \
	  /^## / { n = split(substr($$0, 4), part, " "); for (i = 1; i <= n; i++) words[++w] = part[i]; next } \
	  /^[a-z][a-z-]*:/ && w { sub(/:.*/, ""); say(sprintf("make %-11s", $$0), 17, words, w); w = 0; next } \
	  w { say("", 0, words, w); print ""; w = 0 }' $(firstword $(MAKEFILE_LIST))

## installs what the build, the tests and the simulator need
## (scripts/setup.sh)
setup:
	bash scripts/setup.sh

# The engine's download address that the plugin shows when the engine is missing:
# ZARVOK_ENGINE_DOWNLOAD_URL=https://... on any target's command line sets it in the
# build folder's cache, where it stays (docs/releasing.md).
address_setting = $(if $(ZARVOK_ENGINE_DOWNLOAD_URL),"-DZARVOK_ENGINE_DOWNLOAD_URL=$$ZARVOK_ENGINE_DOWNLOAD_URL")

## configures the build folder with the preset; ZARVOK_ENGINE_DOWNLOAD_URL=
## sets the engine's download address that the plugin shows (docs/releasing.md)
configure: setup
	cmake --preset $(PRESET) -B $(BUILD) $(address_setting)

## configures and builds into the build folder (docs/building.md)
build: configure
	cmake --build $(BUILD) -j $(JOBS)

## builds, then runs every test, under Wine on WINE_SERVERS wineservers
## (docs/testing.md)
test: build
	$(TESTENV) $(CTEST) -j $(JOBS)

# The golden accounts, played through scripts/zarvok-sim, which leaves a make test
# undisturbed.
## builds, then plays every bundled scenario and writes its printed account
## and account.json anew in tests/sim/golden/, which make test compares
## with: commit them with the change of behaviour (docs/testing.md)
goldens: build
	ZARVOK_BUILD=$(BUILD) python3 tests/sim/golden-accounts.py --write . scripts/zarvok-sim

# The sanitizer lane's fuzz targets (tests/fuzz), each for FUZZ_SECONDS in FUZZ_JOBS
# processes; the corpus grows in $(BUILD)/fuzz/corpus, findings stay in
# $(BUILD)/fuzz/crashes. make test runs each for a few seconds.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
## the sanitizer lane alone: each fuzz target for FUZZ_SECONDS (60) in
## FUZZ_JOBS processes (1), longer than make test runs them (docs/testing.md)
fuzz: setup
	cmake -S tests/fuzz -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) cmake --build $(BUILD)/fuzz --target fuzz

# A scenario played by scripts/zarvok-sim, which leaves a make test undisturbed:
#   make run [SCENARIO=path] [OUT=dir]
# The two paths reach it as they were typed, whatever they hold (spaces, quotes, $):
# through the environment, unexpanded, never through the shell's words.
SCENARIO ?= sim/scenarios/default.toml
OUT      ?= $(BUILD)/run
# The variable's text as typed on the command line or in the environment; the
# Makefile's own default, expanded.
as_typed = $(if $(filter file,$(origin $(1))),$($(1)),$(value $(1)))
## builds, then plays SCENARIO (sim/scenarios/default.toml) into OUT
## (build/run) (docs/simulator.md)
run: build
	ZARVOK_BUILD=$(BUILD) scripts/zarvok-sim "$$ZARVOK_RUN_SCENARIO" --out "$$ZARVOK_RUN_OUT"
run: export ZARVOK_RUN_SCENARIO := $(call as_typed,SCENARIO)
run: export ZARVOK_RUN_OUT := $(call as_typed,OUT)

# Simulator benchmarks (scripts/bench.sh); REF=commit also builds that commit beside this
# one and measures against it, the ctest part of make test too (scripts/bench-tests.sh).
## the simulator's benchmarks; REF=commit measures against that commit's
## build too (docs/benchmarks.md)
bench: build
	$(WINEENV) bash scripts/bench.sh $(BUILD) $(REF)
	$(if $(REF),$(TESTENV) scripts/bench-tests.sh $(BUILD) $(REF))

# A release's package in dist/: the address checked before anything is built, then
# the whole build and test suite, then the package. The release tests made and
# checked one in the build folder; builds are reproducible, so the package in dist/
# is byte for byte that one, or it is taken away.
tested_package = $(BUILD)/tests/release/package/dist
## the players' package and the symbols in dist/, after the whole test
## suite (docs/releasing.md)
dist: configure
	bash scripts/dist.sh --check $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	$(TESTENV) $(CTEST) -j $(JOBS)
	bash scripts/dist.sh $(BUILD)
	@cmp -s dist/SHA256SUMS $(tested_package)/SHA256SUMS || { (cd dist && rm -f $$(cut -d' ' -f3 SHA256SUMS) SHA256SUMS); \
	  echo "dist: the package in dist/ is not the one that the tests checked in $(tested_package)" >&2; exit 1; }

# Every bundled scenario and test world played by this build and by REF's (default
# HEAD): traces byte-identical, accounts and reports equal.
## plays every bundled scenario and test world with this build and REF's
## (default HEAD): traces byte-identical, accounts equal (docs/testing.md)
compare: build
	$(WINEENV) scripts/compare-runs.sh $(or $(REF),HEAD) $(BUILD)

# Function, source file and line of places in Zarvok.asi that a crash report names:
#   make symbolize ADDR=Zarvok.asi+0x1A2B [SYMBOLS=dist/Zarvok-1.0.0-win32-symbols.zip]
#   make symbolize ADDR=0x6A2C1A2B BASE=0x6A2B0000   (an address, the module's load base)
# SYMBOLS defaults to the build folder; nothing is built.
## ADDR=Zarvok.asi+0x... as function, file and line; SYMBOLS= a symbols
## zip, BASE= the load base of a bare address (docs/crash-reports.md)
symbolize: setup
	bash scripts/symbolize.sh --symbols $(or $(SYMBOLS),$(BUILD)) $(if $(BASE),--base $(BASE)) $(ADDR)

# A mutation run (scripts/mutants.py): single-change faults of the product and of the
# simulator's account, report, run and host, drawn with MUTANTS_SEED stratum by
# stratum as MUTANTS_STRATA says (product and simulator: their mechanical mutants;
# new: the slips developers make; or kinds=N, N of each kind), each built and put to
# the test suite in worker trees of their own (copies in the temporary folder),
# MUTANTS_JOBS processes at once. Not part of make test: run it when the tests change.
MUTANTS_STRATA ?= product=50,simulator=50,new=50
MUTANTS_SEED   ?= 1
MUTANTS_JOBS   ?= $(shell n=$$(nproc); echo $$(( n < 6 ? n : 6 )))

## a mutation run: the mutants of each stratum that MUTANTS_STRATA
## (product=50,simulator=50,new=50) names, drawn with MUTANTS_SEED (1), MUTANTS_JOBS
## processes at once (docs/testing.md)
mutants: setup
	xvfb-run -a python3 scripts/mutants.py --strata $(MUTANTS_STRATA) --seed $(MUTANTS_SEED) \
	  --jobs $(MUTANTS_JOBS)

# The suite on another Debian release (scripts/debian-root.sh): a root of its own made
# from Debian's packages, outside the checkout, made once and reused; HEAD is cloned
# into it and goes through make test and make run. Not part of make test.
DEBIAN ?= 13
## as root, make test and make run on Debian DEBIAN (13, or 12)
## in a root of its own, made once: DEBIAN_ROOT= (default
## /var/tmp/zarvok-debian-DEBIAN) (docs/testing.md)
test-debian:
	JOBS=$(JOBS) bash scripts/debian-root.sh test $(DEBIAN) $(DEBIAN_ROOT)

## removes that root
remove-debian:
	bash scripts/debian-root.sh remove $(DEBIAN) $(DEBIAN_ROOT)

## removes the build folder and dist/
clean:
	rm -rf $(BUILD) dist
