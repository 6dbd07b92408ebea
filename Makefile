# The two commands of the README: `make run` and `make test`. Each installs
# what is missing, configures build/ with CMake and Ninja, and builds.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

CMAKE_FLAGS ?=
# Parallel jobs for the build and the tests (default: every core).
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-sanitize fuzz bench clean

all: build

deps:
	@bash tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS)

# Only what the game needs: the ohmling program, its libraries and its data
# (no tests, no benchmarks; `make test` builds those). Ninja's [done/total]
# lines show the build advancing.
run: deps $(BUILD)/build.ninja
	@echo "Building ohmling (only what the game needs; the first build takes a while)..."
	cmake --build $(BUILD) -j$(JOBS) --target ohmling
	./$(BUILD)/src/programs/ohmling $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 600

# The whole suite under address and undefined-behaviour sanitizers.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize BUILD_TYPE=Debug CMAKE_FLAGS="-DSANITIZE=ON -DTQ_BENCH=OFF"

# libFuzzer targets, built with clang: make fuzz, then build-fuzz/tests/fuzz_<name>.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON
	cmake --build build-fuzz -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
