# Every target installs what it needs first (scripts/setup.sh is quick when all is there).
BUILD   ?= build
PRESET  ?= win32
JOBS    ?= $(shell nproc)
# Wineservers for the test suite: each answers its processes one request at a time, so
# a parallel run shares out over several prefixes (scripts/wine-env.sh, wine-run.sh).
WINE_SERVERS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? n : 4 )))
WINEENV  = xvfb-run -a scripts/wine-env.sh $(BUILD)/wineprefix
TESTENV  = ZARVOK_WINE_SERVERS=$(WINE_SERVERS) $(WINEENV)

.PHONY: all setup configure build test run bench dist compare symbolize mutants clean

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset $(PRESET) -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(TESTENV) ctest --preset $(PRESET) --test-dir $(BUILD) -j $(JOBS)

run: build
	$(WINEENV) wine $(BUILD)/bin/zarvok-sim.exe sim/scenarios/default.toml --out $(BUILD)/run

# Simulator benchmarks (scripts/bench.sh); REF=commit also builds that commit beside this
# one and measures against it, the ctest part of make test too (scripts/bench-tests.sh).
bench: build
	$(WINEENV) bash scripts/bench.sh $(BUILD) $(REF)
	$(if $(REF),$(TESTENV) scripts/bench-tests.sh $(BUILD) $(REF))

dist: build
	bash scripts/dist.sh $(BUILD)

# Every bundled scenario and test world played by this build and by REF's (default
# HEAD): traces byte-identical, accounts and reports equal.
compare: build
	$(WINEENV) scripts/compare-runs.sh $(or $(REF),HEAD) $(BUILD)

# Function, source file and line of places in Zarvok.asi that a crash report names:
#   make symbolize ADDR=Zarvok.asi+0x1A2B [SYMBOLS=dist/Zarvok-1.0.0-win32-symbols.zip]
#   make symbolize ADDR=0x6A2C1A2B BASE=0x6A2B0000   (an address, the module's load base)
# SYMBOLS defaults to the build folder; nothing is built.
symbolize: setup
	bash scripts/symbolize.sh --symbols $(or $(SYMBOLS),$(BUILD)) $(if $(BASE),--base $(BASE)) $(ADDR)

# A mutation run (scripts/mutants.py): MUTANTS_COUNT single-change faults of the
# product drawn with MUTANTS_SEED, each built and put to the test suite in worker
# trees of its own (copies in the temporary folder), MUTANTS_JOBS processes at once.
# Not part of make test: run it when the tests change.
MUTANTS_COUNT ?= 60
MUTANTS_SEED  ?= 1
MUTANTS_JOBS  ?= $(shell n=$$(nproc); echo $$(( n < 6 ? n : 6 )))

mutants: setup
	xvfb-run -a python3 scripts/mutants.py --count $(MUTANTS_COUNT) --seed $(MUTANTS_SEED) \
	  --jobs $(MUTANTS_JOBS)

clean:
	rm -rf $(BUILD) dist
