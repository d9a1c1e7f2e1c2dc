# Belvorin: `make run` and `make test` do everything on a fresh Debian 12 machine.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test check asan tsan package screenshot bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/belvorin

# Every test, then every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then those that start threads under
# ThreadSanitizer.
test: check asan tsan

# Every test, in the plain build.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test under AddressSanitizer (leaks too) and UndefinedBehaviorSanitizer:
# any finding ends the program with an error, and so fails its test. The
# leaks of libraries we use, none ours, are listed in tests/lsan.supp. The
# packaging checks (label "packaging") are left out: they run none of our
# code under the sanitizers, and `make check` runs them.
asan: deps
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DBELVORIN_ASAN=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 detect_stack_use_after_return=1" \
	  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/lsan.supp print_suppressions=0" \
	  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
	  ctest --output-on-failure -j $(JOBS) -LE packaging

# The Debian package, $(BUILD)/belvorin_VERSION_ARCH.deb: the program, its
# desktop entry, icon and metainfo under /usr (see cmake/package.cmake).
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target belvorin
	cd $(BUILD) && cpack -G DEB

# The README's picture of the window, taken under Xvfb.
screenshot: build
	@scripts/screenshot $(BUILD)/belvorin docs/belvorin.png

# The benchmarks compare the program with mpv, and time its first window
# through xcb: nothing else needs either.
bench: export BELVORIN_EXTRA_PACKAGES = mpv libxcb1-dev
bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBELVORIN_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done
	@echo "== bench/server_gap.sh"; bench/server_gap.sh $(BUILD)-bench
	@echo "== bench/server_gap.sh --pipewire"; bench/server_gap.sh $(BUILD)-bench --pipewire
	@echo "== bench/server_commands.sh"; bench/server_commands.sh $(BUILD)-bench
	@echo "== bench/server_commands.sh --pipewire"; bench/server_commands.sh $(BUILD)-bench --pipewire
	@echo "== bench/server_cpu.sh"; bench/server_cpu.sh $(BUILD)-bench
	@echo "== bench/window_start.sh"; bench/window_start.sh $(BUILD)-bench

# The suites that start threads (label "threads", listed in
# tests/CMakeLists.txt) under ThreadSanitizer; a race ends the test. Builds
# those suites only (target thread_suites). Qt, libdbus and the other
# libraries are not built with ThreadSanitizer: it would see their copies
# and allocations (the functions it intercepts) but not the futex waits that
# order them, and report races between Qt's own threads (its painting
# helpers, its D-Bus thread). ignore_noninstrumented_modules leaves out what
# those libraries do and checks every access of our code.
tsan: deps
	@cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DBELVORIN_TSAN=ON >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target thread_suites
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -L threads

# The fuzzers under libFuzzer, ASan and UBSan, one after the other, each for
# FUZZ_SECONDS: fuzz_sound_file (the sound file reader and player),
# fuzz_song_list (the song-list reader and writer) and fuzz_settings (the
# settings reader and writer). Each NAME gets seeds written afresh in
# $(BUILD)-fuzz/seeds/NAME, keeps its corpus in $(BUILD)-fuzz/corpus/NAME and
# its dictionary in fuzz/NAME.dict; inputs that crash land in
# $(BUILD)-fuzz/crashes/NAME. A crash ends that fuzzer only: the others still
# run and make fails at the end. Rerun an input with
# `$(BUILD)-fuzz/fuzz/fuzz_NAME FILE`.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := sound_file song_list settings
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBELVORIN_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)-fuzz --target $(addprefix fuzz_,$(FUZZ_TARGETS)) make_fuzz_seeds -j $(JOBS)
	@rm -rf $(BUILD)-fuzz/seeds
	@for t in $(FUZZ_TARGETS); do mkdir -p $(BUILD)-fuzz/seeds/$$t $(BUILD)-fuzz/corpus/$$t $(BUILD)-fuzz/crashes/$$t || exit 1; done
	@mkdir -p $(BUILD)-fuzz/seeds/sound_file && $(BUILD)-fuzz/fuzz/make_fuzz_seeds $(BUILD)-fuzz/seeds/sound_file
	@fuzz/make_text_seeds.sh $(BUILD)-fuzz/seeds
	@crashed=; for t in $(FUZZ_TARGETS); do \
	  echo "== fuzz_$$t"; \
	  $(BUILD)-fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -dict=fuzz/$$t.dict -artifact_prefix=$(BUILD)-fuzz/crashes/$$t/ $(BUILD)-fuzz/corpus/$$t $(BUILD)-fuzz/seeds/$$t \
	    || crashed="$$crashed fuzz_$$t"; \
	done; \
	[ -z "$$crashed" ] || { echo "make fuzz: found crashes in:$$crashed (see $(BUILD)-fuzz/crashes/)"; exit 1; }

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
