# Front door: `make test` on a fresh Debian machine installs what is missing,
# configures, builds and runs every test.
BUILD ?= build
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
# Flags for every build folder, e.g. CMAKE_FLAGS=-DVENTARO_WERROR=ON (what
# CI passes). A change reaches a folder already configured: see
# scripts/configure.sh.
CMAKE_FLAGS ?=
# Another set of host declarations to build against, e.g.
# HOST_DECLARATIONS=/opt/site-host/decl: a folder holding plugin/host/*.hpp
# (VENTARO_HOST_DECLARATIONS; docs/integration.md). Empty: the plug-in's own.
HOST_DECLARATIONS ?=
FOLDER_FLAGS = $(CMAKE_FLAGS) \
  $(if $(HOST_DECLARATIONS),-DVENTARO_HOST_DECLARATIONS=$(abspath $(HOST_DECLARATIONS)))
CONFIGURE = bash scripts/configure.sh

.PHONY: all deps configure build test test-plain-host soak demo console test-console console-screenshots bench clean check-includes package abi-report register-map

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@$(CONFIGURE) $(BUILD) $(FOLDER_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

# The plug-in and the stand-in host built against tests/plain_host/, a second
# set of host declarations whose dataValid_ and roundTime_ are plain members
# and whose data members lie in another order, beside members of their own;
# then the suites that run without the tools. The concurrency suites stay
# out: value queries on other threads race round completion over plain
# members, which is what such a host gives up.
PLAIN_HOST_BUILD ?= build-plain-host
test-plain-host: deps
	@$(CONFIGURE) $(PLAIN_HOST_BUILD) $(FOLDER_FLAGS) \
	  -DVENTARO_HOST_DECLARATIONS=$(CURDIR)/tests/plain_host -DVENTARO_BUILD_TOOLS=OFF \
	  -DVENTARO_BUILD_BENCH=OFF -DVENTARO_BUILD_FUZZ=OFF
	cmake --build $(PLAIN_HOST_BUILD) -j $(JOBS)
	ctest --test-dir $(PLAIN_HOST_BUILD) --output-on-failure -j $(JOBS) -LE 'soak|concurrency'

# docs/register-map.md written anew from the plug-in's tables; make test
# fails while the checked-in file differs from them.
register-map: configure
	cmake --build $(BUILD) -j $(JOBS) --target ventaro-register-map
	$(BUILD)/ventaro-register-map >docs/register-map.md.new
	mv docs/register-map.md.new docs/register-map.md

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
	@$(CONFIGURE) $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(FOLDER_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target ventaro ventaro-host ventaro-sim \
	  ventaro_bench ventaro_bench_memory ventaro_bench_instructions
	@BUILD=$(BENCH_BUILD) bash bench/run.sh

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(PLAIN_HOST_BUILD) build-asan build-tsan build-fuzz dist

# The plug-in, its debug information and the tools as .deb and .tar.gz
# packages in dist/, named with the version and the architecture; with
# ARCH=armhf|arm64 those of the cross build.
ARCH ?=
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
.PHONY: cross test-cross cross-deps
cross-deps:
	@bash scripts/install-deps.sh cross
cross: cross-deps
	@test -n "$(ARCH)" || { echo "make cross: ARCH=armhf or ARCH=arm64" >&2; exit 2; }
	@JOBS=$(JOBS) bash scripts/cross/build.sh $(ARCH) $(FOLDER_FLAGS)

# The cross build's suites under qemu-user (no binfmt_misc needed).
test-cross: cross
	@JOBS=$(JOBS) bash scripts/cross/test.sh $(ARCH)

# What the built plug-in needs of the host process (libraries, symbol
# versions, every undefined symbol by who provides it), with a verdict: only
# get_providers exported, no unique symbol, no RPATH, and for ARCH=armhf
# nothing above the C library and C++ runtime of the armhf site units.
# ARCH=armhf or arm64 reads the cross build in build-ARCH/, made beforehand.
abi-report: $(if $(ARCH),,build)
	bash scripts/abi-report.sh $(if $(ARCH),--arch $(ARCH) build-$(ARCH),$(BUILD))/libventaro.so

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
	@$(CONFIGURE) $(ASAN_BUILD) $(FOLDER_FLAGS) -DVENTARO_SANITIZE=address,undefined,float-cast-overflow
	$(SANITIZER_ENV) cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

test-tsan-build: deps
	@$(CONFIGURE) $(TSAN_BUILD) $(FOLDER_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DVENTARO_SANITIZE=thread
	$(SANITIZER_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)

test-tsan: test-tsan-build
	$(SANITIZER_ENV) ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -LE 'soak|console-e2e'

fuzz: deps
	@$(CONFIGURE) $(FUZZ_BUILD) $(FOLDER_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DVENTARO_FUZZ=ON \
	  -DVENTARO_SANITIZE=fuzzer-no-link,address,undefined
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	$(SANITIZER_ENV) bash scripts/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
