# Front door of the suite: make run, make test, make install.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR  ?= $(BUILD)/run

.PHONY: all deps configure build test run install bench clean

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
	@bench/walk_race.sh $(BUILD)/kelpfind
	@bench/idle_cpu.sh $(BUILD)/kelp_keyview

clean:
	@rm -rf $(BUILD)
