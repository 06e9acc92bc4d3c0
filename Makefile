# Front door: `make test` on a fresh Debian machine installs what is missing,
# configures, builds and runs every test.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DVENTARO_WERROR=ON
endif

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The plug-in against the simulated board over loopback: no hardware needed.
demo: build
	@BUILD=$(BUILD) bash scripts/demo.sh

# Figures of cost and speed against their targets, from a Release build of
# its own. Not part of test: timings depend on the machine and its load.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target ventaro ventaro-host ventaro-sim \
	  ventaro_bench ventaro_bench_memory ventaro_bench_instructions
	@BUILD=$(BENCH_BUILD) bash bench/run.sh

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) build-asan build-tsan build-fuzz
