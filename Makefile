# Every target installs what it needs first (scripts/setup.sh is quick when all is there).
BUILD   ?= build
PRESET  ?= win32
JOBS    ?= $(shell nproc)
# Wineservers for the test suite: each answers its processes one request at a time, so
# a parallel run shares out over several prefixes (scripts/wine-env.sh, wine-run.sh).
WINE_SERVERS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? n : 4 )))
WINEENV  = xvfb-run -a scripts/wine-env.sh $(BUILD)/wineprefix
TESTENV  = ZARVOK_WINE_SERVERS=$(WINE_SERVERS) $(WINEENV)

.PHONY: all setup configure build test run bench dist compare symbolize clean

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset $(PRESET) -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(TESTENV) ctest --preset $(PRESET) --test-dir $(BUILD) -j $(JOBS)

# A scenario played by scripts/zarvok-sim, which leaves a make test undisturbed:
#   make run [SCENARIO=path] [OUT=dir]
SCENARIO ?= sim/scenarios/default.toml
OUT      ?= $(BUILD)/run
run: build
	ZARVOK_BUILD=$(BUILD) scripts/zarvok-sim $(SCENARIO) --out $(OUT)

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
