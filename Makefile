# Every target installs what it needs first (scripts/setup.sh is quick when all is there).
BUILD   ?= build
PRESET  ?= win32
JOBS    ?= $(shell nproc)
WINEENV  = xvfb-run -a scripts/wine-env.sh $(BUILD)/wineprefix

.PHONY: all setup configure build test run bench dist compare clean

all: build

setup:
	bash scripts/setup.sh

configure: setup
	cmake --preset $(PRESET) -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(WINEENV) ctest --preset $(PRESET) --test-dir $(BUILD) -j $(JOBS)

run: build
	$(WINEENV) wine $(BUILD)/bin/zarvok-sim.exe sim/scenarios/default.toml --out $(BUILD)/run

bench: build
	$(WINEENV) bash scripts/bench.sh $(BUILD)

dist: build
	bash scripts/dist.sh $(BUILD)

# Every bundled scenario and test world played by this build and by REF's (default
# HEAD): traces byte-identical, accounts and reports equal.
compare: build
	$(WINEENV) scripts/compare-runs.sh $(or $(REF),HEAD) $(BUILD)

clean:
	rm -rf $(BUILD) dist
