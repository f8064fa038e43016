# The README's two commands: `make run` starts the utility on the example configuration,
# `make test` builds and runs every test. `make` alone builds build/vantorel-config.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all build run test test-fast test-asan bench install clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# A fresh scratch directory holding a copy of the example configuration each time.
run: build
	rm -rf $(BUILD)/scratch && mkdir -p $(BUILD)/scratch
	cp examples/QKT.CNF $(BUILD)/scratch/QKT.CNF
	cd $(BUILD)/scratch && ../vantorel-config

test: test-fast test-asan

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(MAKE) -C . build
	cd $(BUILD) && for b in bench/bench_*; do [ -x "$$b" ] && "$$b"; done

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
