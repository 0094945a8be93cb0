# The demo's two commands: `make run` and `make test`. Each installs the
# Debian packages it needs that are missing, builds, and makes the assets.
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

.PHONY: help deps test-deps video-deps build test-build run test bench docs video clean sdl2 fuzz \
  fuzz-build

help:
	@echo "make run     install what the demo needs, build it and run it"
	@echo "make test    the same, with the test tools, then the whole test suite"
	@echo "make build   install and build only; the demo is then in $(BUILD)/run/"
	@echo "make bench   frame cost, start-up, memory and pacing as one table"
	@echo "make fuzz    each loader's fuzz target for FUZZ_SECONDS (600)"
	@echo "make docs    remake docs/contact-sheet.jpg from the program's frames"
	@echo "make video   render the demo to $(BUILD)/video/korpane.mkv and korpane-1080p.mp4"
	@echo "make sdl2    build the SDL 1.2 over SDL2 and the demo against it"
	@echo "make clean   remove the build folders"

deps:
	@scripts/install-deps.sh demo

test-deps:
	@scripts/install-deps.sh demo test video

video-deps:
	@scripts/install-deps.sh demo video

# The demo and its assets alone; a tree configured by make test keeps its
# tests, but only the program is built here.
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) --target demo -j$(JOBS)

# The same tree with the tests and benchmarks.
test-build: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TESTS=ON -DDEMO_BENCH=ON \
	  > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)/run

# The SDL 1.2 over SDL2 that current systems ship, beside the system's own;
# built from source, the demo is built against its headers too.
sdl2: test-deps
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
test: test-build sdl2
	@cmake -S . -B $(BUILD) -DDEMO_SDL2_LIBDIR=$$(cat $(BUILD)/sdl12-compat/libdir) \
	  -DDEMO_SDL2_DEMO=$$([ -d $(BUILD)/sdl12-compat/prefix ] && echo $(abspath $(SDL2_BUILD))/run/demo) \
	  > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_TESTS=ON \
	  > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L 'unit|vt' -j$(JOBS) --output-on-failure
	@$(MAKE) --no-print-directory fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_TEST_SECONDS)
	@video/make-video.sh $(BUILD)
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure

# The fuzz targets of the loading paths, built with clang and libFuzzer.
fuzz-build: test-deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDEMO_FUZZ=ON -DDEMO_TESTS=OFF -DDEMO_BENCH=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz_picture fuzz_font fuzz_track -j$(JOBS)

# Each fuzz target for FUZZ_SECONDS on its corpus (kept in the fuzz build).
fuzz: test-build fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_SECONDS)

# Frame cost, start-up, memory and pacing against their floors, as one table;
# on both SDL 1.2 libraries; four full runs of the demo make it take minutes.
bench: test-build sdl2
	@bench/run-bench.sh $(BUILD)

# The README's contact sheet, from the program's own frames.
docs: test-build
	@scripts/contact-sheet.sh $(BUILD)

# The demo rendered offline on the simulated clock, its frames and sound
# exactly: a lossless file and one for upload sites.
video: video-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_VIDEO=ON > /dev/null
	@cmake --build $(BUILD) --target video_render -j$(JOBS)
	@video/make-video.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SDL2_BUILD) $(FUZZ_BUILD)
