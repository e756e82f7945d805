# The two commands a developer needs: `make run` and `make test`.
# Everything else (packages, configure, build) follows from them.

SHELL      := /bin/bash
BUILD      ?= build
BUILD_SAN  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The builds of `make test` (and so of CI) treat warnings as errors.
CMAKE_GEN  := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVA_WERROR=ON

# Debian packages the programs, their man pages and the stand-in converters
# need; then those the tests, the benchmarks and the package build add.
BUILD_PACKAGES := cmake g++ make libfinal-dev libgpm-dev netpbm python3 nlohmann-json3-dev scdoc \
                  graphviz
DEB_PACKAGES := debhelper dpkg-dev fakeroot
PACKAGES := $(BUILD_PACKAGES) $(DEB_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev \
            tmux clang python3-jsonschema python3-junitparser python3-yaml \
            lintian man-db bash-completion chromium neovim
# Commands a package provides, asked for only when the command is missing:
# a Node.js from elsewhere brings its own npm, which Debian's npm conflicts with.
COMMANDS := npm

# make install: where, and under which root (a package's staging directory).
PREFIX  ?= /usr/local
DESTDIR ?=
# make deb: where the package goes, and the revision it is built from
# (REV=HEAD: what was committed; empty: the work tree as it stands).
OUT     ?= out
REV     ?=
# What make run and make install build: the programs, their man pages and
# the sample's picture link file, without a test.
PROGRAM_TARGETS := xrefscan pixforge frmnote charmill zuva_man zuva_examples

.PHONY: all deps deps-build deps-deb build build-san test test-plain test-san run programs install deb \
        bench fuzz fuzz-smoke clean

all: build

deps:
	@$(call install-packages,$(PACKAGES),$(COMMANDS))

deps-build:
	@$(call install-packages,$(BUILD_PACKAGES))

deps-deb:
	@$(call install-packages,$(BUILD_PACKAGES) $(DEB_PACKAGES))

# $(call install-packages,LIST,COMMANDS): installs the packages of LIST, and
# those of COMMANDS that are not on the PATH, when run as root;
# otherwise prints the one apt-get line needed and fails.
define install-packages
	missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done; for c in $(2); do command -v $$c >/dev/null 2>&1 || echo $$c; done); \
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
endef

# Configured again when this file changes, so a build directory made
# before a change of CMAKE_GEN takes the new settings (cmake leaves an
# unchanged cache alone, hence the touch).
$(BUILD)/CMakeCache.txt: Makefile | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DZUVA_TESTS=ON
	touch $@

$(BUILD_SAN)/CMakeCache.txt: Makefile | deps
	cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DZUVA_SANITIZE=ON
	touch $@

# A build directory that make run or make install configured without the
# tests gets them now.
build: deps $(BUILD)/CMakeCache.txt
	@grep -q '^ZUVA_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DZUVA_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The programs alone, in a build directory configured without the tests
# unless one exists already.
programs: deps-build
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_GEN) -DZUVA_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)

build-san: deps $(BUILD_SAN)/CMakeCache.txt
	cmake --build $(BUILD_SAN) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-plain test-san fuzz-smoke

run: programs
	@bash product/run-sample.sh $(BUILD)

install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

deb: deps-deb
	@bash debian/build-package.sh "$(OUT)" $(JOBS) $(REV)

bench: build
	@bash bench/run.sh $(BUILD)

fuzz:
	@bash fuzz/run.sh $(BUILD)-fuzz 60

fuzz-smoke: deps
	@bash fuzz/run.sh $(BUILD)-fuzz 10

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD)-fuzz
