# Belvorin: `make run` and `make test` do everything on a fresh Debian 12 machine.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)

.PHONY: all deps configure build run test bench tsan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/belvorin

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBELVORIN_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done
	@echo "== bench/server_gap.sh"; bench/server_gap.sh $(BUILD)-bench

# The sound engine's tests under ThreadSanitizer.
tsan: deps
	@cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DBELVORIN_TSAN=ON >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -L engine

# The sound file reader under libFuzzer, ASan and UBSan, for FUZZ_SECONDS, on
# seeds written afresh and the corpus kept in $(BUILD)-fuzz/corpus. Inputs
# that crash land in $(BUILD)-fuzz/crashes; rerun one with
# `$(BUILD)-fuzz/fuzz/fuzz_sound_file FILE`.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DBELVORIN_FUZZ=ON >/dev/null
	@cmake --build $(BUILD)-fuzz --target fuzz_sound_file make_fuzz_seeds -j $(JOBS)
	@rm -rf $(BUILD)-fuzz/seeds && mkdir -p $(BUILD)-fuzz/seeds $(BUILD)-fuzz/corpus $(BUILD)-fuzz/crashes
	@$(BUILD)-fuzz/fuzz/make_fuzz_seeds $(BUILD)-fuzz/seeds
	$(BUILD)-fuzz/fuzz/fuzz_sound_file -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	  -dict=fuzz/sound_file.dict -artifact_prefix=$(BUILD)-fuzz/crashes/ $(BUILD)-fuzz/corpus $(BUILD)-fuzz/seeds

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-tsan $(BUILD)-fuzz
