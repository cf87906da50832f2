# Front door of the suite: make run, make test, make install, make deb.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR  ?= $(BUILD)/run
FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
# One target for each fuzz/<name>_fuzz.cpp, as fuzz/CMakeLists.txt builds them.
FUZZ_TARGETS := $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

.PHONY: all deps configure build test run install deb screenshots bench fuzz clean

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

# Stripped programs and the manual pages; the build keeps its debugging information.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package of the programs, the manual pages and the README, in $(BUILD).
deb: build
	@scripts/deps.sh dpkg-dev file
	@cd $(BUILD) && cpack -G DEB

# Pictures of the programs' screens for the README, taken in tmux (screenshots/).
screenshots: build
	@screenshots/make_screenshots.sh $(BUILD)

bench: build
	@cmake --build $(BUILD) --target benchmarks
	@$(BUILD)/kelp_bench
	@bench/walk_race.sh $(BUILD)/kelpfind
	@bench/copy_race.sh $(BUILD)/kelpcopy
	@bench/enter_directory.sh $(BUILD)/kelpcopy
	@bench/copy_into_large.sh $(BUILD)/kelpcopy
	@bench/idle_cpu.sh $(BUILD)/kelp_keyview
	@bench/shell_batch.sh $(BUILD)/kelpshell

# Each fuzz target for FUZZ_SECONDS under libFuzzer (a clang build of its own); every target
# runs, and each one's finding is saved under $(FUZZ_BUILD)/findings and named at the end.
fuzz: deps
	@scripts/deps.sh clang libclang-rt-dev
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELP_FUZZ=ON
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix kelp_fuzz_,$(FUZZ_TARGETS))
	@scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD)
