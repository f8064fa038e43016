# The README's two commands: `make run` starts the utility on the example configuration,
# `make test` builds and runs every test. `make` alone builds build/vantorel-config; it, `make run`
# and `make install` need only the compiler, CMake, the terminal library and the JSON parser,
# which each rule that configures installs first where it may (tools/install_packages.sh, with
# jq and the schema validator for the tests). GoogleTest is looked for by the test rules, Google
# Benchmark by `make bench`; `make package` needs dpkg-shlibdeps.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
PACKAGE_BUILD ?= build-package
RELEASE_BUILD ?= build-release
FUZZ_SECONDS ?= 20
# The fuzz targets in tests/fuzz, each fuzz_<name> with its seed corpus tests/fuzz/corpus/<name>:
# the one list that make test-fuzz builds and runs.
FUZZ_TARGETS ?= load_config parse_number key_decoder script_values json_load dialogue
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build run test test-format test-fast test-asan test-fuzz test-package bench install \
  package clean

# $(call require,DIR,WHAT): stops with what to install when configuring DIR found no library or
# tool for WHAT (tests, benchmarks, package); CMake leaves its name in DIR/missing-tools/WHAT.
define require
	@if [ -f $(1)/missing-tools/$(2) ]; then \
	  echo "make $@: $$(cat $(1)/missing-tools/$(2)) is not installed; it is needed for the $(2)." >&2; \
	  exit 1; \
	fi
endef

all: build

# What the build needs (build) or the tests too (test), installed where missing and allowed.
INSTALL_PACKAGES = sh tools/install_packages.sh

build:
	@$(INSTALL_PACKAGES) build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# A fresh scratch directory holding a copy of the example configuration each time.
run: build
	rm -rf $(BUILD)/scratch && mkdir -p $(BUILD)/scratch
	cp examples/QKT.CNF $(BUILD)/scratch/QKT.CNF
	cd $(BUILD)/scratch && ../vantorel-config

# The fuzz step runs between the CTest runs, so that a test runner's summary closes the output.
test: test-format test-fast test-package test-fuzz test-asan

# Every C++ source as .clang-format lays it out, JOBS files at a time; names the files that drift
# (skipped, with a word, where clang-format is not installed).
CLANG_FORMAT ?= clang-format
test-format:
	@if ! command -v $(CLANG_FORMAT) >/dev/null; then echo "test-format: skipped, $(CLANG_FORMAT) is not installed"; exit 0; fi; \
	drift=$$(git ls-files -z '*.cpp' '*.h' '*.h.in' 2>/dev/null | \
	  CLANG_FORMAT='$(CLANG_FORMAT)' xargs -0 -r -n 8 -P $(JOBS) sh -c \
	    'for f; do $$CLANG_FORMAT --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done' sh | \
	  sort); \
	if [ -n "$$drift" ]; then echo "test-format: clang-format would change:" $$drift >&2; exit 1; fi

test-fast:
	@$(INSTALL_PACKAGES) test
	cmake -S . -B $(BUILD) -DVANTOREL_TESTS=ON $(CMAKE_FLAGS)
	$(call require,$(BUILD),tests)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	@$(INSTALL_PACKAGES) test
	cmake -S . -B $(ASAN_BUILD) -DVANTOREL_SANITIZE=ON -DVANTOREL_TESTS=ON -DVANTOREL_BENCH=OFF \
	  $(CMAKE_FLAGS)
	$(call require,$(ASAN_BUILD),tests)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The package made as make package makes it, then checked: its fields and files, its program and
# manual page from the package extracted into a temporary root, lintian. The tools the checks use
# are installed first where the machine allows (tests/package/install_tools.sh); where the
# package itself cannot be made, the step says why and is skipped.
test-package:
	@sh tests/package/install_tools.sh
	@$(INSTALL_PACKAGES) build
	$(PACKAGE_CONFIGURE)
	@if [ -f $(PACKAGE_BUILD)/missing-tools/package ]; then \
	  echo "test-package: skipped, $$(cat $(PACKAGE_BUILD)/missing-tools/package) is not installed"; \
	  exit 0; \
	fi; \
	$(MAKE) --no-print-directory package && cd $(PACKAGE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS from its seed corpus, all at once, each in its own process
# with its output in $(FUZZ_BUILD)/logs/<target>.log (tools/run_fuzz.sh). One line for each tells
# how it ended; the logs of those that failed follow, and then the step fails. What they find goes
# to $(FUZZ_BUILD).
test-fuzz:
	@FUZZ_TARGETS='$(FUZZ_TARGETS)' FUZZ_BUILD='$(FUZZ_BUILD)' FUZZ_SECONDS='$(FUZZ_SECONDS)' \
	  JOBS='$(JOBS)' CMAKE_FLAGS='$(CMAKE_FLAGS)' sh tools/run_fuzz.sh

# Every benchmark, one after another: they time whole programs, so nothing else of this build runs
# meanwhile.
bench:
	@$(INSTALL_PACKAGES) build
	cmake -S . -B $(BUILD) -DVANTOREL_BENCH=ON $(CMAKE_FLAGS)
	$(call require,$(BUILD),benchmarks)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && for b in bench/bench_*; do [ -x "$$b" ] || continue; "$$b" || exit 1; done

# The release program, built as the package's is (optimized for size, in $(RELEASE_BUILD)) and
# stripped, under PREFIX/bin, its manual page under PREFIX/share/man/man1, the completion for
# bash and zsh and the example configuration under PREFIX/share (DESTDIR is honoured for staged
# installs). The development build in $(BUILD) is left as it is.
RELEASE_CONFIGURE = cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release \
  -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF
install:
	@$(INSTALL_PACKAGES) build
	$(RELEASE_CONFIGURE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target vantorel-config
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

# The Debian package of a release build, made by CPack: the only package in $(PACKAGE_BUILD),
# vantorel-config_<version>_<arch>.deb. Its Depends come from dpkg-shlibdeps (Debian: dpkg-dev),
# and libtinfo, which the program loads itself, from packaging/debian.cmake.
PACKAGE_CONFIGURE = cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTOREL_PACKAGE=ON \
  -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF $(CMAKE_FLAGS)
package:
	@$(INSTALL_PACKAGES) build
	$(PACKAGE_CONFIGURE)
	$(call require,$(PACKAGE_BUILD),package)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(RELEASE_BUILD)
