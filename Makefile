# Every target installs what it needs first (scripts/setup.sh is quick when all is there).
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

.PHONY: all setup configure build test fuzz run bench dist compare symbolize mutants clean

all: build

setup:
	bash scripts/setup.sh

# The engine's download address that the plugin shows when the engine is missing:
# ZARVOK_ENGINE_DOWNLOAD_URL=https://... on any target's command line sets it in the
# build folder's cache, where it stays (docs/releasing.md).
address_setting = $(if $(ZARVOK_ENGINE_DOWNLOAD_URL),"-DZARVOK_ENGINE_DOWNLOAD_URL=$$ZARVOK_ENGINE_DOWNLOAD_URL")

configure: setup
	cmake --preset $(PRESET) -B $(BUILD) $(address_setting)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	$(TESTENV) $(CTEST) -j $(JOBS)

# The sanitizer lane's fuzz targets (tests/fuzz), each for FUZZ_SECONDS in FUZZ_JOBS
# processes; the corpus grows in $(BUILD)/fuzz/corpus, findings stay in
# $(BUILD)/fuzz/crashes. make test runs each for a few seconds.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= 1
fuzz: setup
	cmake -S tests/fuzz -B $(BUILD)/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) cmake --build $(BUILD)/fuzz --target fuzz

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

# A release's package in dist/: the address checked before anything is built, then
# the whole build and test suite, then the package. The release tests made and
# checked one in the build folder; builds are reproducible, so the package in dist/
# is byte for byte that one, or it is taken away.
tested_package = $(BUILD)/tests/release/package/dist
dist: configure
	bash scripts/dist.sh --check $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	$(TESTENV) $(CTEST) -j $(JOBS)
	bash scripts/dist.sh $(BUILD)
	@cmp -s dist/SHA256SUMS $(tested_package)/SHA256SUMS || { (cd dist && rm -f $$(cut -d' ' -f3 SHA256SUMS) SHA256SUMS); \
	  echo "dist: the package in dist/ is not the one that the tests checked in $(tested_package)" >&2; exit 1; }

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

# A mutation run (scripts/mutants.py): single-change faults of the product and of the
# simulator's account, report, run and host, drawn with MUTANTS_SEED stratum by
# stratum as MUTANTS_STRATA says (product and simulator: their mechanical mutants;
# new: the slips developers make; or kinds=N, N of each kind), each built and put to
# the test suite in worker trees of their own (copies in the temporary folder),
# MUTANTS_JOBS processes at once. Not part of make test: run it when the tests change.
MUTANTS_STRATA ?= product=50,simulator=50,new=50
MUTANTS_SEED   ?= 1
MUTANTS_JOBS   ?= $(shell n=$$(nproc); echo $$(( n < 6 ? n : 6 )))

mutants: setup
	xvfb-run -a python3 scripts/mutants.py --strata $(MUTANTS_STRATA) --seed $(MUTANTS_SEED) \
	  --jobs $(MUTANTS_JOBS)

clean:
	rm -rf $(BUILD) dist
