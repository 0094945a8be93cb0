# The demo's two commands: `make run` and `make test`. Each installs the
# Debian packages it needs that are missing, builds, and makes the assets.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# How long each fuzz target runs in make test, and in make fuzz.
FUZZ_TEST_SECONDS ?= 60
FUZZ_SECONDS ?= 600
SDL2_BUILD ?= build-sdl2
SDL3_BUILD ?= build-sdl3
WIN_BUILD ?= build-win
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Release sources of the libraries (the SDL 1.2 over SDL2 among them); without
# them the tests take the distribution's build of that library. THIRD_PARTY
# comes first when it names a folder; else make third-party fetches them
# from their projects (or from THIRD_PARTY_URL, a mirror) into FETCHED.
THIRD_PARTY ?= ../shared/third_party
FETCHED ?= $(BUILD)/third-party
SOURCES = $(if $(wildcard $(THIRD_PARTY)/.),$(THIRD_PARTY),$(FETCHED))
JOBS ?= 2

# How many tests one ctest run of make test keeps going at once: the real
# runs mostly sleep, and the build steps beside them run at a low priority.
TEST_JOBS ?= 16

# The folders and settings of the build steps (tests/steps/run-step.sh),
# which ctest runs through the test tree; they call the same recipes, kept in
# the targets' folders, as the targets below.
STEP_VARS = BUILD=$(BUILD) ASAN_BUILD=$(ASAN_BUILD) FUZZ_BUILD=$(FUZZ_BUILD) \
  SDL2_BUILD=$(SDL2_BUILD) SDL3_BUILD=$(SDL3_BUILD) WIN_BUILD=$(WIN_BUILD) WEB_BUILD=$(WEB_BUILD) \
  THIRD_PARTY=$(abspath $(SOURCES)) JOBS=$(JOBS)
# The recipes build on JOBS jobs.
export JOBS
empty :=
space := $(empty) $(empty)

.PHONY: help deps build test-build run test check bench docs clean sdl2 sdl3 fuzz \
  fuzz-build dist package video windows windows-test-tree bench-windows test-tree $(PARTS:%=test-%) web serve-web \
  third-party

help:
	@echo "make run     install what the demo needs, build it and run it"
	@echo "make test    the same, with the test tools, then the whole test suite"
	@echo "make check   the in-process tests alone (unit, virtual time, assets): half a minute"
	@echo "make build   install and build only; the demo is then in $(BUILD)/run/"
	@echo "make dist    the archive $(BUILD)/korpane-linux-x86_64.tar.gz"
	@echo "make package the Debian package $(BUILD)/korpane_VERSION_ARCH.deb"
	@echo "make bench   frame cost, start-up, memory, pacing and sound as one table"
	@echo "make fuzz    each loader's fuzz target for FUZZ_SECONDS (600)"
	@echo "make docs    remake docs/contact-sheet.jpg from the program's frames"
	@echo "make video   render the demo to $(BUILD)/video/korpane.mkv and korpane-1080p.mp4"
	@echo "make sdl2    build the SDL 1.2 over SDL2 and the demo against it"
	@echo "make sdl3    the same for the SDL 1.2 over SDL2 over SDL3"
	@echo "make windows cross-build for 64-bit Windows: $(WIN_BUILD)/korpane-win64.zip (and -classic)"
	@echo "make test-PART  one part of make test, PART one of: $(PARTS)"
	@echo "make web     build the browser version into $(WEB_BUILD)/"
	@echo "make serve-web  the same, served on http://127.0.0.1:$(WEB_PORT)/"
	@echo "make clean   remove the build folders"

# make GROUP-deps installs what GROUP needs besides the demo's own packages
# (the lists of scripts/install-deps.sh); a few name several groups.
deps_test = test package video
deps_all-test = test package video windows web
deps:
	@scripts/install-deps.sh demo
%-deps:
	@scripts/install-deps.sh demo $(or $(deps_$*),$*)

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
	@packaging/make-dist.sh $(BUILD)

# The demo as a Debian package, its dependencies found by dpkg-shlibdeps.
package: package-deps build
	@packaging/make-package.sh $(BUILD)

# The browser version: the same sources through Emscripten, with the files
# the native build generates in $(BUILD)/run.
web: web-deps build
	@web/web-build.sh $(BUILD) $(WEB_BUILD)

serve-web: web
	@web/serve-web.sh $(WEB_BUILD) $(WEB_PORT)

# The SDL 1.2 over SDL2 that current systems ship, beside the system's own;
# built from source, the demo is built against its headers too.
sdl2: test-deps third-party
	@stacks/build-stack.sh sdl2 $(BUILD) $(abspath $(SOURCES)) $(SDL2_BUILD)

# The newest systems' SDL 1.2, over sdl2-compat over SDL3, all three built
# from source; the demo against the top layer's headers. Without the sources
# its tests are skipped.
sdl3: test-deps third-party
	@stacks/build-stack.sh sdl3 $(BUILD) $(abspath $(SOURCES)) $(SDL3_BUILD)

# The release sources, checked against scripts/third-party.sha256: those of
# THIRD_PARTY, else fetched; what cannot be had is said here and in make
# test's last lines, and the builds that need it are left out.
third-party: test-deps
	@if [ "$(SOURCES)" = "$(FETCHED)" ]; then \
	  scripts/fetch-third-party.sh $(FETCHED) || \
	  echo "third-party: not every release source could be had; make test names what it leaves out" >&2; \
	fi

# The test tree, told where every build step leaves what it makes.
test-tree: all-test-deps third-party
	@win=; if [ ! -f $(SOURCES)/SDL-1.2.15.tar.gz ]; then \
	  echo "test: no library sources in $(SOURCES), no Windows runs" >&2; \
	elif ! scripts/install-deps.sh --offers wine; then \
	  echo "test: this system offers no wine package, no Windows runs" >&2; \
	else win="-DDEMO_WIN_PACKAGE=$(abspath $(WIN_BUILD))/korpane-win64.zip -DDEMO_WINEPREFIX=$(abspath $(WIN_BUILD))/wine"; fi; \
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TESTS=ON -DDEMO_BENCH=ON \
	  -DDEMO_STEPS=ON "-DDEMO_STEP_ENV=$(subst $(space),;,$(STEP_VARS) FUZZ_TEST_SECONDS=$(FUZZ_TEST_SECONDS))" \
	  -DDEMO_SDL2_STACK=$(abspath $(BUILD))/sdl12-compat -DDEMO_SDL2_DEMO=$(abspath $(SDL2_BUILD))/run/demo \
	  -DDEMO_SDL3_STACK=$(abspath $(BUILD))/sdl3-stack -DDEMO_SDL3_DEMO=$(abspath $(SDL3_BUILD))/run/demo \
	  -DDEMO_WEB_DIR=$(abspath $(WEB_BUILD)) $$win > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)

CTEST = cd $(BUILD) && ctest -j$(TEST_JOBS) --resource-spec-file $(abspath tests/steps/resources.json) \
  --output-on-failure
# The same, and after ctest's summary what it left out: the builds without
# their sources, the skipped tests and the PipeWire runs set aside.
ctest_summed = rm -f $(BUILD)/set-aside.txt; $(CTEST) $(1) --output-junit $(abspath $(BUILD))/ctest.xml; \
  status=$$?; $(abspath tests/steps/summary.sh) $(abspath $(BUILD)) $(abspath $(SOURCES)); exit $$status

# The whole suite as one ctest run: the in-process tests; the real runs on
# the three SDL 1.2 libraries, on the archive and the package, in a Wayland
# session and through PipeWire, under Wine and in headless Chromium and
# Firefox; the video; and, as tests of their own that the others wait for,
# the build steps: the SDL 1.2 over SDL2 and over SDL3, the sanitizer build
# and its tests, the fuzz targets and their runs, the web and Windows
# builds, the archive, the package and the video. ctest's summary comes last.
test: test-tree
	$(call ctest_summed)

# make test-PART: one part of it, with the steps that part needs; make test
# is their union.
stacks = (e2e|wayland|pipewire)_sdl[23]
test_native = -LE 'step|fuzz|windows|web|video' -E '^$(stacks)\.'
test_sanitizer = -R '^step\.asan$$'
test_fuzz = -L fuzz
test_sdl2 = -R '^(e2e|wayland|pipewire)_sdl2\.'
test_sdl3 = -R '^(e2e|wayland|pipewire)_sdl3\.'
test_windows = -L windows
test_web = -L web
test_video = -L video
PARTS = native sanitizer fuzz sdl2 sdl3 windows web video
$(PARTS:%=test-%): test-%: test-tree
	$(call ctest_summed,$(test_$*))

# The in-process tests (unit, virtual time, assets) after one build: the
# quick check while editing.
check: test-build
	cd $(BUILD) && ctest -L 'unit|vt|assets' -j$(JOBS) --output-on-failure

# The fuzz targets of the loading paths, built with clang and libFuzzer.
fuzz-build: test-deps
	@tests/fuzz/fuzz-build.sh $(FUZZ_BUILD)

# Each fuzz target for FUZZ_SECONDS on its corpus (kept in the fuzz build).
fuzz: test-build fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_BUILD) $(BUILD)/run $(FUZZ_SECONDS)

# Frame cost, start-up, memory, pacing and sound against their floors, as one table;
# on the three SDL 1.2 libraries; six full runs of the demo make it take minutes.
# Last the two Windows zips under Wine, where make windows can make them.
bench: test-build sdl2 sdl3 bench-windows
	@BENCH_WIN_BUILD=$(WIN_BUILD) bench/run-bench.sh $(BUILD)

bench-windows:
	@if [ -f $(SOURCES)/SDL-1.2.15.tar.gz ] && scripts/install-deps.sh --offers wine; then \
	  $(MAKE) --no-print-directory windows && windows/wine-prefixes.sh $(WIN_BUILD); \
	else echo "bench: no library sources or no wine package, no Windows rows" >&2; fi

# The README's contact sheet, from the program's own frames.
docs: test-build
	@cmake --build $(BUILD) --target docs

# The libraries cross-built from THIRD_PARTY into $(WIN_BUILD) (each kept
# until its source or options change): the SDL 1.2 over SDL3 and the classic
# SDL 1.2.15, each with its SDL_image and SDL_mixer; the demo against each,
# and a zip of each with the native build's pictures, font and music:
# korpane-win64.zip over SDL3, korpane-win64-classic.zip beside it.
windows: build windows-deps third-party
	@windows/windows-zip.sh classic $(BUILD) $(WIN_BUILD) $(abspath $(SOURCES))
	@windows/windows-zip.sh sdl3 $(BUILD) $(WIN_BUILD) $(abspath $(SOURCES))

# The test tree told where the default zip and its Wine prefix (made once) are;
# the classic zip and its prefix lie beside them.
windows-test-tree: windows
	@windows/wine-prefixes.sh $(WIN_BUILD)
	@cmake -S . -B $(BUILD) -DDEMO_WIN_PACKAGE=$(abspath $(WIN_BUILD))/korpane-win64.zip \
	  -DDEMO_WINEPREFIX=$(abspath $(WIN_BUILD))/wine > /dev/null

# The demo rendered offline on the simulated clock, its frames and sound
# exactly: a lossless file and one for upload sites.
video: video-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_VIDEO=ON > /dev/null
	@cmake --build $(BUILD) --target video_render -j$(JOBS)
	@video/make-video.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(SDL2_BUILD) $(SDL3_BUILD) $(FUZZ_BUILD) $(WIN_BUILD) $(WEB_BUILD)
