# The two commands a new user needs: `make demo` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test test-core test-sanitize demo bench fuzz fuzz-build screenshots install package clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test, GUI tests under a private X server; the fuzz targets must still build and link;
# then the core tests again with the sanitizers.
test: build
	bash scripts/run-tests.sh $(BUILD)
	$(MAKE) --no-print-directory fuzz-build
	$(MAKE) --no-print-directory test-sanitize

# The core (no Qt) built and tested with address and undefined-behaviour sanitizers.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DVYR_SANITIZE=ON -DVYR_GUI=OFF -DVYR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	bash scripts/run-tests.sh $(ASAN_BUILD)

demo: build
	bash scripts/demo.sh $(BUILD)

bench: build
	bash bench/run.sh $(BUILD)

# libFuzzer targets, clang with the sanitizers; RUNS inputs each.
RUNS ?= 1000000
fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(RUNS)

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVYR_FUZZ=ON -DVYR_GUI=OFF -DVYR_TESTS=OFF -DVYR_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Installs the programs, desktop entries, icons and the package type under PREFIX (the
# engine's own path is compiled from it), staged under DESTDIR when that is given.
PREFIX ?= /usr/local
install: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# A Debian package of the same installation, for the prefix the build was configured with.
package: build
	cmake --build $(BUILD) --target package

# A picture of each calculator's window, for a look at the layouts.
screenshots: build
	bash scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
