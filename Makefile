# The two commands a developer needs: `make run` and `make test`.
# Everything else (packages, configure, build) follows from them.

SHELL      := /bin/bash
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The builds of `make test` (and so of CI) treat warnings as errors.
CMAKE_GEN  := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVA_WERROR=ON

# Debian packages the build, the tests and the stand-in converters need.
PACKAGES := cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libfinal-dev libgpm-dev \
            netpbm tmux clang python3 nlohmann-json3-dev python3-jsonschema python3-junitparser python3-yaml
# Commands a package provides, asked for only when the command is missing:
# a Node.js from elsewhere brings its own npm, which Debian's npm conflicts with.
COMMANDS := npm

.PHONY: all deps build build-san test test-plain test-san run bench fuzz fuzz-smoke clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done; for c in $(COMMANDS); do command -v $$c >/dev/null 2>&1 || echo $$c; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing: $$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; \
	    apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing; \
	  else \
	    echo "missing packages; run as root:"; \
	    echo "  apt-get install -y" $$missing; \
	    exit 1; \
	  fi; \
	fi

# Configured again when this file changes, so a build directory made
# before a change of CMAKE_GEN takes the new settings (cmake leaves an
# unchanged cache alone, hence the touch).
$(BUILD)/CMakeCache.txt: Makefile | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN)
	touch $@

$(BUILD_SAN)/CMakeCache.txt: Makefile | deps
	cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DZUVA_SANITIZE=ON
	touch $@

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-plain test-san fuzz-smoke

run: build
	@bash product/run-sample.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

fuzz:
	@bash fuzz/run.sh $(BUILD)-fuzz 60

fuzz-smoke: deps
	@bash fuzz/run.sh $(BUILD)-fuzz 10

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD)-fuzz
