# Front door: `make test` on a fresh Debian machine installs what is missing,
# configures, builds and runs every test.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DVENTARO_WERROR=ON
endif

.PHONY: all deps configure build test soak demo bench clean check-includes

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE soak

# Every #include of the tree against the layering in the README's table.
check-includes: deps
	python3 scripts/check-includes.py

# Long runs (label "soak"): ten thousand rounds with history, memory checked.
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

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

# Sanitizer builds: the whole suite under AddressSanitizer with UBSan, and
# under ThreadSanitizer (with the host-threads test); the first report fails
# the run. The fuzz stage builds the libFuzzer targets with clang and runs
# each for FUZZ_SECONDS, all at once. The soak runs stay out: resident
# memory under a sanitizer's allocator says nothing of the host's own.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: test-asan test-tsan fuzz

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(CMAKE_FLAGS) \
	  -DVENTARO_SANITIZE=address,undefined,float-cast-overflow

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE soak

$(TSAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DVENTARO_SANITIZE=thread

test-tsan: deps $(TSAN_BUILD)/CMakeCache.txt
	$(SANITIZER_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE soak

$(FUZZ_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVENTARO_FUZZ=ON \
	  -DVENTARO_SANITIZE=fuzzer-no-link,address,undefined

fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	$(SANITIZER_ENV) bash scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
