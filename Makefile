# The demo's two commands: `make run` and `make test`. Both install what is
# missing first (Debian packages), build, and make the assets.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= 2

.PHONY: deps build run test bench docs clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)/run

# The in-process and virtual-time tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the whole suite; ctest's summary comes last.
test: build
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDEMO_SANITIZE=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -L 'unit|vt' -j$(JOBS) --output-on-failure
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure

# Frame cost, start-up, memory and pacing against their floors, as one table;
# two full runs of the demo make it take a couple of minutes.
bench: build
	@bench/run-bench.sh $(BUILD)

# The README's contact sheet, from the program's own frames.
docs: build
	@scripts/contact-sheet.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
