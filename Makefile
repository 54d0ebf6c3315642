# Every target installs what it needs first (scripts/setup.sh is quick when all is there).
BUILD   ?= build
PRESET  ?= win32
JOBS    ?= $(shell nproc)
# Wineservers for the test suite: each answers its processes one request at a time, so
# a parallel run shares out over several prefixes (scripts/wine-env.sh, wine-run.sh).
WINE_SERVERS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? n : 4 )))
WINEENV  = xvfb-run -a scripts/wine-env.sh $(BUILD)/wineprefix
TESTENV  = ZARVOK_WINE_SERVERS=$(WINE_SERVERS) $(WINEENV)

.PHONY: all setup configure build test fuzz run bench dist compare symbolize clean

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset $(PRESET) -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(TESTENV) ctest --preset $(PRESET) --test-dir $(BUILD) -j $(JOBS)

# The sanitizer lane's fuzz targets (tests/fuzz), each for FUZZ_SECONDS in FUZZ_JOBS
# processes; the corpus grows in $(BUILD)/fuzz/corpus, findings stay in
# $(BUILD)/fuzz/crashes. make test runs each for a few seconds.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
fuzz: setup
	cmake -S tests/fuzz -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) cmake --build $(BUILD)/fuzz --target fuzz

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

clean:
	rm -rf $(BUILD) dist
