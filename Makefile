# The demo's two commands: `make run` and `make test`. Both install what is
# missing first (Debian packages), build, and make the assets.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# How long each fuzz target runs in make test, and in make fuzz.
FUZZ_TEST_SECONDS ?= 60
FUZZ_SECONDS ?= 600
SDL2_BUILD ?= build-sdl2
# Release sources of the libraries (the SDL 1.2 over SDL2 among them); without
# them the tests take the distribution's build of that library.
THIRD_PARTY ?= ../shared/third_party
JOBS ?= 2

.PHONY: deps build run test bench docs clean sdl2 fuzz fuzz-build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)/run

# The SDL 1.2 over SDL2 that current systems ship, beside the system's own;
# built from source, the demo is built against its headers too.
sdl2: deps
	@scripts/sdl12-compat.sh $(BUILD) $(THIRD_PARTY)
	@if [ -d $(BUILD)/sdl12-compat/prefix ]; then \
	  PKG_CONFIG_PATH=$(abspath $(BUILD))/sdl12-compat/prefix/lib/pkgconfig \
	    cmake -S . -B $(SDL2_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null && \
	  cmake --build $(SDL2_BUILD) --target demo -j$(JOBS); \
	fi

# The in-process and virtual-time tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the whole suite, its real runs on both
# SDL 1.2 libraries; ctest's summary comes last.
test: build sdl2
	@cmake -S . -B $(BUILD) -DDEMO_SDL2_LIBDIR=$$(cat $(BUILD)/sdl12-compat/libdir) \
	  -DDEMO_SDL2_DEMO=$$([ -d $(BUILD)/sdl12-compat/prefix ] && echo $(abspath $(SDL2_BUILD))/run/demo) \
	  > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L 'unit|vt' -j$(JOBS) --output-on-failure
	@$(MAKE) --no-print-directory fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_TEST_SECONDS)
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure

# The fuzz targets of the loading paths, built with clang and libFuzzer.
fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDEMO_FUZZ=ON -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_picture fuzz_font fuzz_track -j$(JOBS)

# Each fuzz target for FUZZ_SECONDS on its corpus (kept in the fuzz build).
fuzz: build fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_SECONDS)

# Frame cost, start-up, memory and pacing against their floors, as one table;
# on both SDL 1.2 libraries; four full runs of the demo make it take minutes.
bench: build sdl2
	@bench/run-bench.sh $(BUILD)

# The README's contact sheet, from the program's own frames.
docs: build
	@scripts/contact-sheet.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SDL2_BUILD) $(FUZZ_BUILD)
