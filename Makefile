# Front door: `make test` on a fresh Debian machine installs what is missing,
# configures, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DVENTARO_WERROR=ON
endif

.PHONY: all deps configure build test soak demo clean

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

# Long runs (label "soak"): ten thousand rounds with history, memory checked.
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

# The plug-in against the simulated board over loopback: no hardware needed.
demo: build
	@BUILD=$(BUILD) bash scripts/demo.sh

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
