# Every target first installs what it needs (scripts/install-deps does nothing
# when everything is present), then wraps the CMake presets.
.PHONY: deps build host win32 win64 web test demo bench clean package

deps:
	@bash scripts/install-deps

# The host build's quorvex carries the stub the win32 build makes: win32 first.
host: win32
	cmake --preset host >/dev/null
	cmake --build --preset host -- --no-print-directory

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -- --no-print-directory

# The stub's 64-bit twin: the Wine cases and the demo run it where the
# machine cannot start 32-bit programs, not even under qemu-i386.
win64: deps
	cmake --preset win64 >/dev/null
	cmake --build --preset win64 -- --no-print-directory

# make web: build/web/quorvex.html, the offline page (Debian's emscripten),
# carrying the stub of the win32 build as the tool does.
web: win32
	cmake --preset web >/dev/null
	cmake --build --preset web -- --no-print-directory

build: host win32 win64 web

# make package: build/quorvex_VERSION_amd64.deb (the host tool, its manual
# pages, its translations, the shell completions, README, copyright and
# changelog, the offline page under /usr/share/quorvex), which lintian must
# pass without an error or a warning, and build/quorvex_VERSION_win32.zip
# (the 32-bit quorvex.exe, which runs on every Windows, the offline page,
# README and LICENSE).
VERSION = $(shell grep -m1 -o 'quorvex VERSION [0-9][0-9.]*' CMakeLists.txt | cut -d' ' -f3)
package: host win32 web
	cd build/host && cpack -G DEB -B $(CURDIR)/build/package >/dev/null
	mv build/package/quorvex_$(VERSION)_amd64.deb build/
	bash scripts/check-package build/quorvex_$(VERSION)_amd64.deb
	rm -rf build/package/win32 && mkdir -p build/package/win32
	cp build/win32/quorvex.exe build/web/quorvex.html README.md LICENSE build/package/win32/
	rm -f build/quorvex_$(VERSION)_win32.zip
	cd build/package/win32 && cmake -E tar cf $(CURDIR)/build/quorvex_$(VERSION)_win32.zip --format=zip quorvex.exe quorvex.html README.md LICENSE
	@echo "made build/quorvex_$(VERSION)_amd64.deb and build/quorvex_$(VERSION)_win32.zip"

test: build asan
	ctest --preset host
	@sed -n 's/^label=/Wine cases ran with the /p; s/^skipped=/Wine cases skipped: /p' build/host/wine-session/session.info
	ctest --preset asan

# make bench [CORPUS=DIR] [TREE=DIR]: Quorvex against gzip, zip, lha, xz,
# bsdtar and libdeflate, side by side, on large files and on a tree of many
# small ones; then the offline page against quorvex pack -j 1, and its memory
# on a 1 GB input.
CORPUS ?= ../shared/corpus
TREE ?= ../shared/corpus-tree
bench: host web
	@bash scripts/install-deps bench
	bash bench/run-bench.sh $(CORPUS) $(TREE)
	node bench/page_bench.mjs build/web/quorvex.html build/host/quorvex $(CORPUS) build/page-bench

clean:
	rm -rf build

# make demo: packs examples/demo/ into build/demo.exe (comment, password,
# launch target), runs it under Wine in Xvfb through the e2e driver, prints
# what the driver saw and the extracted tree; pictures in build/screenshots/.
demo: build
	bash scripts/run-demo

# The host build once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# `make test` runs its tests too, the fuzz corpus replay among them.
.PHONY: asan fuzz fuzz-build fuzz-merge fuzz-seeds fuzz-coverage
asan: win32
	cmake --preset asan >/dev/null
	cmake --build --preset asan -- --no-print-directory

# make fuzz [FUZZ_SECONDS=N]: libFuzzer with both sanitizers over the whole read
# path for N seconds, from the saved corpus. New inputs collect in
# build/fuzz/corpus, crashes in build/fuzz/crashes; `make fuzz-merge` adds the
# new inputs that reach new code to tests/fuzz/corpus.
FUZZ_SECONDS ?= 600
FUZZ_BUILD = build/fuzz
FUZZ_FLAGS = -dict=tests/fuzz/quorvex.dict -max_len=16384 -timeout=10 -rss_limit_mb=2048 -use_value_profile=1
fuzz-build: deps
	cmake -S tests/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(FUZZ_BUILD) -j2 -- --no-print-directory

fuzz: fuzz-build
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/crashes
	$(FUZZ_BUILD)/quorvex_fuzz $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/crashes/ $(FUZZ_BUILD)/corpus tests/fuzz/corpus tests/fuzz/regressions

fuzz-merge: fuzz-build
	$(FUZZ_BUILD)/quorvex_fuzz $(FUZZ_FLAGS) -merge=1 tests/fuzz/corpus $(FUZZ_BUILD)/corpus

# Rewrites the seed archives of tests/fuzz/corpus from the writer in pack/.
fuzz-seeds: host
	build/host/tests/fuzz/quorvex_fuzz_seeds tests/fuzz/corpus

# Line coverage of the extractor reached by the saved corpus (llvm-cov).
fuzz-coverage: deps
	cmake -S tests/fuzz -B $(FUZZ_BUILD)-coverage -DCMAKE_CXX_COMPILER=clang++ -DQUORVEX_FUZZ_COVERAGE=ON >/dev/null
	cmake --build $(FUZZ_BUILD)-coverage -j2 -- --no-print-directory
	LLVM_PROFILE_FILE=$(FUZZ_BUILD)-coverage/replay.profraw \
	  $(FUZZ_BUILD)-coverage/quorvex_fuzz_coverage tests/fuzz/corpus tests/fuzz/regressions $(wildcard $(FUZZ_BUILD)/corpus)
	llvm-profdata merge -o $(FUZZ_BUILD)-coverage/replay.profdata $(FUZZ_BUILD)-coverage/replay.profraw
	llvm-cov report $(FUZZ_BUILD)-coverage/quorvex_fuzz_coverage -instr-profile=$(FUZZ_BUILD)-coverage/replay.profdata \
	  archive decoder extract app platform
