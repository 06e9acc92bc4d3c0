# Front door: `make test` on a fresh Debian machine installs what is missing,
# configures, builds and runs every test.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
# Flags for every build folder, e.g. CMAKE_FLAGS=-DVENTARO_WERROR=ON (what
# CI passes). A change reaches a folder already configured: see
# scripts/configure.sh.
CMAKE_FLAGS ?=
CONFIGURE = bash scripts/configure.sh

.PHONY: all deps configure build test soak demo console test-console console-screenshots bench clean check-includes package

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@$(CONFIGURE) $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

# Every #include of the tree against the layering in the README's table.
check-includes: deps
	python3 scripts/check-includes.py

# Long runs (label "soak"): ten thousand rounds with history, memory checked.
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

# The plug-in against the simulated board over loopback: no hardware needed.
demo: build
	@BUILD=$(BUILD) bash scripts/demo.sh

# The demo site on the simulator with the web console; prints the console's
# address and runs until Ctrl-C.
console: build
	@BUILD=$(BUILD) bash scripts/console.sh

# The console in headless Chromium and under a real Prometheus.
test-console: build
	ctest --test-dir $(BUILD) --output-on-failure -L console-e2e

# The README's screenshots of the console, taken by the browser test.
console-screenshots: build
	VENTARO_SCREENSHOTS=$(CURDIR)/docs ctest --test-dir $(BUILD) --output-on-failure \
	  -R 'console_e2e.(pages|trend_week)'

# Figures of cost and speed against their targets, from a Release build of
# its own. Not part of test: timings depend on the machine and its load.
bench: deps
	@$(CONFIGURE) $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target ventaro ventaro-host ventaro-sim \
	  ventaro_bench ventaro_bench_memory ventaro_bench_instructions
	@BUILD=$(BENCH_BUILD) bash bench/run.sh

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) build-asan build-tsan build-fuzz dist

# The plug-in, its debug information and the tools as .deb and .tar.gz
# packages in dist/, named with the version and the architecture; with
# ARCH=armhf|arm64 those of the cross build.
ifeq ($(ARCH),)
package: build
	cd $(BUILD) && cpack -B $(CURDIR)/dist
	rm -rf dist/_CPack_Packages
else
package: cross
	@JOBS=$(JOBS) bash scripts/cross/package.sh $(ARCH)
endif

# Cross builds for the site's ARM units into build-$(ARCH): armhf (Debian 11
# userland, GCC 10, inside a bullseye build root) or arm64 (Debian 12
# sysroot). The first run downloads the root into the cross cache
# (VENTARO_CROSS_CACHE, /var/cache/ventaro/cross); later runs reuse it.
# CMAKE_FLAGS and HOST_DECLARATIONS pass through.
HOST_DECLARATIONS ?=
CROSS_FLAGS = $(CMAKE_FLAGS) $(if $(HOST_DECLARATIONS),-DVENTARO_HOST_DECLARATIONS=$(abspath $(HOST_DECLARATIONS)))
.PHONY: cross test-cross cross-deps
cross-deps:
	@bash scripts/install-deps.sh cross
cross: cross-deps
	@test -n "$(ARCH)" || { echo "make cross: ARCH=armhf or ARCH=arm64" >&2; exit 2; }
	@JOBS=$(JOBS) bash scripts/cross/build.sh $(ARCH) $(CROSS_FLAGS)

# The cross build's suites under qemu-user (no binfmt_misc needed).
test-cross: cross
	@JOBS=$(JOBS) bash scripts/cross/test.sh $(ARCH)

# Sanitizer builds: the whole suite under AddressSanitizer with UBSan, and
# under ThreadSanitizer (with the host-threads test); the first report fails
# the run. The ThreadSanitizer build uses clang, so every build of the tree is
# also checked by a second compiler without a build of its own; the others
# use the default compiler (GCC). The fuzz stage builds the libFuzzer targets
# with clang and runs each for FUZZ_SECONDS, all at once. The soak runs stay out: resident
# memory under a sanitizer's allocator says nothing of the host's own.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: test-asan test-tsan test-tsan-build fuzz format-check tidy

# The format of every C++ file, by the clang-format that CI installs (other
# versions format a few constructs differently).
CLANG_FORMAT ?= clang-format-14
format-check: deps
	git ls-files '*.cpp' '*.hpp' | xargs $(CLANG_FORMAT) --dry-run -Werror

# clang-tidy (.clang-tidy) over the plug-in's sources, from the compile
# commands of the clang build: the GCC build's carry GCC-only flags.
tidy: test-tsan-build
	run-clang-tidy-14 -p $(TSAN_BUILD) -j $(JOBS) -quiet $(CURDIR)/src/

test-asan: deps
	@$(CONFIGURE) $(ASAN_BUILD) $(CMAKE_FLAGS) -DVENTARO_SANITIZE=address,undefined,float-cast-overflow
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

test-tsan-build: deps
	@$(CONFIGURE) $(TSAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DVENTARO_SANITIZE=thread
	$(SANITIZER_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)

test-tsan: test-tsan-build
	$(SANITIZER_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

fuzz: deps
	@$(CONFIGURE) $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DVENTARO_FUZZ=ON \
	  -DVENTARO_SANITIZE=fuzzer-no-link,address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	$(SANITIZER_ENV) bash scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
