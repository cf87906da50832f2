# Front door of the suite: make run, make test, make install.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR  ?= $(BUILD)/run
FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := key_decoder menu_file batch_lines dos_names

.PHONY: all deps configure build test run install bench fuzz clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELP_WERROR=ON

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Starts the menu loop in a scratch directory, so the first run writes menu.lst and pick.bat there.
run: build
	@mkdir -p $(RUNDIR)
	@cd $(RUNDIR) && PATH="$(abspath $(BUILD)):$$PATH" $(abspath $(BUILD))/kelpshell

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	@cmake --build $(BUILD) --target benchmarks
	@$(BUILD)/kelp_bench
	@bench/idle_cpu.sh $(BUILD)/kelp_keyview

# Each fuzz target for FUZZ_SECONDS under libFuzzer (a clang build of its own); the first
# finding stops it, with its input saved under $(FUZZ_BUILD)/findings.
fuzz:
	@scripts/deps.sh fuzz
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELP_FUZZ=ON
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix kelp_fuzz_,$(FUZZ_TARGETS))
	@scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD)
