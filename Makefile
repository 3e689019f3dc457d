# Two entry points for a fresh Debian machine: `make play` and `make test`.
PRESET ?= dev
JOBS ?= $(shell nproc)

.PHONY: deps build play test bench handling clean

deps:
	scripts/deps

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)

play: build
	scripts/play $(PRESET)

test: build
	scripts/test $(PRESET)

bench: build
	scripts/bench

handling: build
	build/bench/handling_report

clean:
	rm -rf build build-ci build-release build-asan
