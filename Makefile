# Front door of the suite: make run, make test, make install, make deb.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
RUNDIR  ?= $(BUILD)/run
FUZZ_BUILD   ?= $(BUILD)-fuzz
TSAN_BUILD   ?= $(BUILD)-tsan
FUZZ_SECONDS ?= 60
# One target for each fuzz/<name>_fuzz.cpp, as fuzz/CMakeLists.txt builds them.
FUZZ_TARGETS := $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

.PHONY: all deps configure build test run install deb screenshots bench fuzz tsan clean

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
	@bench/walk_scale.sh $(BUILD)/kelpfind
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

# The finder's tests, its threaded walk among them, under ThreadSanitizer (a build of its
# own). The memory bound of a deep walk is left out: the sanitizer's shadow memory counts.
tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target kelp_finder_tests kelp_platform_tests
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/kelp_finder_tests --gtest_filter=-*MemoryOfADeepWalk*
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/kelp_platform_tests --gtest_filter='StatQueue*:StatsWhileReading*'

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
