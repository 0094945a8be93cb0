# The demo's two commands: `make run` and `make test`. Each installs the
# Debian packages it needs that are missing, builds, and makes the assets.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# How long each fuzz target runs in make test, and in make fuzz.
FUZZ_TEST_SECONDS ?= 60
FUZZ_SECONDS ?= 600
SDL2_BUILD ?= build-sdl2
WIN_BUILD ?= build-win
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Release sources of the libraries (the SDL 1.2 over SDL2 among them); without
# them the tests take the distribution's build of that library.
THIRD_PARTY ?= ../shared/third_party
JOBS ?= 2

.PHONY: help deps test-deps package-deps video-deps build test-build run test bench docs clean \
  sdl2 fuzz fuzz-build dist package video windows windows-deps windows-test-tree test-windows \
  web-deps web serve-web

help:
	@echo "make run     install what the demo needs, build it and run it"
	@echo "make test    the same, with the test tools, then the whole test suite"
	@echo "make build   install and build only; the demo is then in $(BUILD)/run/"
	@echo "make dist    the archive $(BUILD)/korpane-linux-x86_64.tar.gz"
	@echo "make package the Debian package $(BUILD)/korpane_VERSION_ARCH.deb"
	@echo "make bench   frame cost, start-up, memory and pacing as one table"
	@echo "make fuzz    each loader's fuzz target for FUZZ_SECONDS (600)"
	@echo "make docs    remake docs/contact-sheet.jpg from the program's frames"
	@echo "make video   render the demo to $(BUILD)/video/korpane.mkv and korpane-1080p.mp4"
	@echo "make sdl2    build the SDL 1.2 over SDL2 and the demo against it"
	@echo "make windows cross-build for 64-bit Windows: $(WIN_BUILD)/korpane-win64.zip"
	@echo "make test-windows  the Windows package's runs under Wine (part of make test)"
	@echo "make web     build the browser version into $(WEB_BUILD)/"
	@echo "make serve-web  the same, served on http://127.0.0.1:$(WEB_PORT)/"
	@echo "make clean   remove the build folders"

deps:
	@scripts/install-deps.sh demo

test-deps:
	@scripts/install-deps.sh demo test package video

package-deps:
	@scripts/install-deps.sh demo package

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

# The demo as an archive to unpack anywhere: the program, its files, a
# launcher, a readme and a screenshot in one folder.
dist: build
	@scripts/make-dist.sh $(BUILD)

# The demo as a Debian package, its dependencies found by dpkg-shlibdeps.
package: package-deps build
	@scripts/make-package.sh $(BUILD)

web-deps:
	@scripts/install-deps.sh demo web

# The browser version: the same sources through Emscripten, with the files
# the native build generates in $(BUILD)/run.
web: web-deps build
	@scripts/web-build.sh $(WEB_BUILD) $(BUILD)/run

serve-web: web
	@scripts/serve-web.sh $(WEB_BUILD) $(WEB_PORT)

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
# SDL 1.2 libraries, on the archive and the package made here, under Wine and
# in headless Chromium; ctest's summary comes last.
test: test-build sdl2
	@$(MAKE) --no-print-directory web
	@cmake -S . -B $(BUILD) -DDEMO_SDL2_LIBDIR=$$(cat $(BUILD)/sdl12-compat/libdir) \
	  -DDEMO_SDL2_DEMO=$$([ -d $(BUILD)/sdl12-compat/prefix ] && echo $(abspath $(SDL2_BUILD))/run/demo) \
	  -DDEMO_WEB_DIR=$(abspath $(WEB_BUILD)) > /dev/null
	@if [ ! -f $(THIRD_PARTY)/SDL-1.2.15.tar.gz ]; then \
	  echo "test: no library sources in $(THIRD_PARTY), no Windows runs" >&2; \
	elif ! scripts/install-deps.sh --offers wine; then \
	  echo "test: this system offers no wine package, no Windows runs" >&2; \
	else $(MAKE) --no-print-directory windows-test-tree; fi
	@cmake --build $(BUILD) -j$(JOBS)
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON -DDEMO_TESTS=ON \
	  > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L 'unit|vt' -j$(JOBS) --output-on-failure
	@$(MAKE) --no-print-directory fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_TEST_SECONDS)
	@scripts/make-dist.sh $(BUILD)
	@scripts/make-package.sh $(BUILD)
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
	@cmake --build $(BUILD) --target docs

windows-deps:
	@scripts/install-deps.sh demo windows

# The libraries cross-built from THIRD_PARTY into $(WIN_BUILD)/prefix (each
# kept until its source or options change), the demo against them, and the
# zip with the native build's pictures, font and music.
windows: build windows-deps
	@scripts/windows-libs.sh $(WIN_BUILD) $(THIRD_PARTY)
	@PKG_CONFIG_LIBDIR=$(abspath $(WIN_BUILD))/prefix/lib/pkgconfig PKG_CONFIG_PATH= \
	  cmake -S . -B $(WIN_BUILD)/demo -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64.cmake) > /dev/null
	@cmake --build $(WIN_BUILD)/demo --target demo -j$(JOBS)
	@scripts/windows-package.sh $(WIN_BUILD) $(WIN_BUILD)/demo/run/demo.exe \
	  $(WIN_BUILD)/prefix $(BUILD)/run

# The test tree told where the zip and the Wine prefix (made once) are.
windows-test-tree: windows
	@scripts/wine-prefix.sh $(WIN_BUILD)/wine
	@cmake -S . -B $(BUILD) -DDEMO_WIN_PACKAGE=$(abspath $(WIN_BUILD))/korpane-win64.zip \
	  -DDEMO_WINEPREFIX=$(abspath $(WIN_BUILD))/wine > /dev/null

# The Windows package's runs alone.
test-windows: test-build windows-test-tree
	@cmake --build $(BUILD) --target win_tests -j$(JOBS)
	cd $(BUILD) && ctest -L windows --output-on-failure

# The demo rendered offline on the simulated clock, its frames and sound
# exactly: a lossless file and one for upload sites.
video: video-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_VIDEO=ON > /dev/null
	@cmake --build $(BUILD) --target video_render -j$(JOBS)
	@video/make-video.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SDL2_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(WEB_BUILD)
