# Two entry points: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
BENCH_BUILD ?= build-bench
# make run: an optimised build of the programs alone, without sanitizers.
RUN_BUILD ?= build-run
FUZZ_BUILD ?= build-fuzz
# make fuzz: seconds per fuzz target, and the targets (all when empty).
FUZZ_SECONDS ?= 15
FUZZ_TARGETS ?=

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Debug -DDSP_SANITIZE=ON

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# `make run` builds only these: the programs and the transport library.
PROGRAMS = debugger-console debugger-gui kiv nuvlink

$(RUN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=Release

# The debugger starts in a scratch folder of the build, so that the files a
# session writes (save, log) stay out of the source tree.
run: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target $(PROGRAMS)
	mkdir -p $(RUN_BUILD)/session
	cd $(RUN_BUILD)/session && ../bin/debugger-console

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDSP_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@failed=""; for b in $(BENCH_BUILD)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  "$$b" || { echo "== FAILED: $$b (status $$?)"; failed="$$failed $$b"; }; \
	done; \
	if [ -n "$$failed" ]; then echo "== failed benchmarks:$$failed"; exit 1; fi

# Every fuzz target for FUZZ_SECONDS, in an optimised fuzz build of its own.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DDSP_SANITIZE=ON -DDSP_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	tests/fuzz/run fuzz $(FUZZ_BUILD)/bin $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
