# The two set-up commands of the README:
#   make run   installs what is missing, builds Release and starts dplane in run/
#   make test  the same, then builds and runs the whole test suite
BUILD    ?= build
TYPE     ?= Release
SANITIZE ?= OFF
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# The program's working folder: the settings file and the files a user saves
# land here, not among the sources.
RUNDIR   := $(CURDIR)/run

.PHONY: run test build deps test-deps configure clean

run: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DDPLANE_SANITIZE=$(SANITIZE) \
	      -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF
	cmake --build $(BUILD) --target dplane dplane_help -j $(JOBS)
	mkdir -p '$(RUNDIR)'
	cd '$(RUNDIR)' && '$(abspath $(BUILD))/app/dplane'

test: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DDPLANE_SANITIZE=$(SANITIZE) \
	      -DDPLANE_TESTS=ON -DDPLANE_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

deps:
	sh tools/install-deps.sh

test-deps:
	sh tools/install-deps.sh test

clean:
	rm -rf build build-*

.PHONY: package

# The Debian package (dplane_VERSION_ARCH.deb in $(BUILD)), made by CPack
# from a Release build without the tests.
package: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDPLANE_SANITIZE=OFF \
	      -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF
	cmake --build $(BUILD) --target dplane dplane_help -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

.PHONY: check-format strict

# Every tracked C++ file must be as clang-format (the repo's .clang-format)
# leaves it.
check-format: test-deps
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 -r clang-format --dry-run --Werror

# The project's own code built with -Wshadow -Wconversion, any warning an
# error, in its own folder; then the quick tests.
strict: test-deps
	cmake -S . -B build-strict -G Ninja -DCMAKE_BUILD_TYPE=Release -DDPLANE_STRICT=ON \
	      -DDPLANE_TESTS=ON -DDPLANE_BENCH=ON
	cmake --build build-strict -j $(JOBS)
	ctest --test-dir build-strict --output-on-failure -j $(JOBS) -LE 'x11|tmux|timing'

.PHONY: pictures

# The README's pictures in doc/pictures/, made by the program's own headless
# snaps.
pictures: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DDPLANE_SANITIZE=$(SANITIZE) \
	      -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF
	cmake --build $(BUILD) --target dplane dplane_help -j $(JOBS)
	sh tools/make-pictures.sh '$(abspath $(BUILD))/app/dplane'

.PHONY: fuzz fuzz-build fuzz-smoke

# The fuzz targets (fuzz/) built with clang's libFuzzer and the sanitizers in
# build-fuzz, each then run FUZZ_RUNS times from its seeds and regressions,
# FUZZ_JOBS at a time. Inputs found go to build-fuzz/corpus, crashes to
# build-fuzz/artifacts; FUZZ_FLAGS adds libFuzzer options (-max_len=512 ...).
# Not part of "make test", which replays the saved inputs.
FUZZ_RUNS    ?= 10000000
FUZZ_FLAGS   ?=
FUZZ_JOBS    ?= 3
FUZZ_TARGETS ?= ktfile plain_file settings help_record format_fields key_script key_decoder

fuzz-build:
	sh tools/install-deps.sh fuzz
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG='-g -O1' -DDPLANE_FUZZ=ON \
	      -DDPLANE_TESTS=OFF -DDPLANE_BENCH=OFF
	cmake --build build-fuzz --target $(addprefix fuzz_,$(FUZZ_TARGETS)) -j $(JOBS)

fuzz: fuzz-build
	FUZZ_FLAGS='$(FUZZ_FLAGS)' sh fuzz/run.sh '$(CURDIR)/build-fuzz' $(FUZZ_RUNS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# CI's short run: every target a fixed number of runs from a fixed seed, from
# the seeds and regressions alone (what earlier runs found is left out, so
# that a run repeats), each capped at FUZZ_SMOKE_SECONDS, JOBS at a time.
FUZZ_SMOKE_RUNS    ?= 500000
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_SMOKE_SEED    ?= 1

fuzz-smoke: fuzz-build
	rm -rf build-fuzz/smoke-corpus
	FUZZ_FLAGS='$(FUZZ_FLAGS)' FUZZ_SEED=$(FUZZ_SMOKE_SEED) FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) \
	FUZZ_CORPUS='$(CURDIR)/build-fuzz/smoke-corpus' \
	sh fuzz/run.sh '$(CURDIR)/build-fuzz' $(FUZZ_SMOKE_RUNS) $(JOBS) $(FUZZ_TARGETS)

.PHONY: coverage

# The whole suite built by clang with source-based coverage in
# build-coverage and run; the report of lines and branches is
# build-coverage/coverage/index.html, its summary per folder
# build-coverage/coverage/summary.txt, also printed.
coverage:
	sh tools/install-deps.sh test coverage
	cmake -S . -B build-coverage -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=Release -DDPLANE_TESTS=ON -DDPLANE_BENCH=OFF \
	      -DCMAKE_CXX_FLAGS='-fprofile-instr-generate -fcoverage-mapping' \
	      -DCMAKE_EXE_LINKER_FLAGS='-fprofile-instr-generate'
	cmake --build build-coverage -j $(JOBS)
	sh tools/coverage.sh '$(CURDIR)/build-coverage' $(JOBS)

.PHONY: tidy

# clang-tidy with the checks of .clang-tidy on every source of the build
# (the tests, benchmarks and fuzz targets too), JOBS files at a time; any
# finding fails.
tidy:
	sh tools/install-deps.sh test tidy
	cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Release -DDPLANE_TESTS=ON -DDPLANE_BENCH=ON
	run-clang-tidy -p build-tidy -j $(JOBS) -quiet '^$(CURDIR)/'

.PHONY: web web-serve web-test

# The program as a web page in build-web/ (dplane.html, .js, .wasm, .data),
# built with Debian's emscripten; FreeType, zlib and libpng come from
# Debian's sources, fetched once into build-web/src.
WEB_BUILD ?= build-web
WEB_PORT  ?= 8036

web:
	sh tools/install-deps.sh web
	JOBS=$(JOBS) sh web/build.sh '$(abspath $(WEB_BUILD))'

# Serves the page on 127.0.0.1 for a try (Ctrl+C stops).
web-serve: web
	node web/serve.mjs '$(abspath $(WEB_BUILD))' $(WEB_PORT)

# The browser test (label web): builds the page in $(BUILD)/web, types the
# README's D-partition walk into it in a headless Chromium and compares the
# canvas with the headless program's snaps.
web-test: test-deps
	sh tools/install-deps.sh web
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DDPLANE_SANITIZE=$(SANITIZE) \
	      -DDPLANE_TESTS=ON -DDPLANE_BENCH=ON
	cmake --build $(BUILD) --target dplane dplane_help -j $(JOBS)
	DPLANE_WEB_TEST=1 JOBS=$(JOBS) ctest --test-dir $(BUILD) --output-on-failure -L web
