# A thin layer over CMake: `make` builds, `make run` starts the program,
# `make test` runs every test (also under ASan and UBSan), `make bench` measures.
BUILD      ?= build
SANBUILD   ?= build-sanitize
FUZZBUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-release test-sanitize test-fuzz fuzz fuzz-build bench clean

all:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: all
	@./$(BUILD)/quillmere

test: test-release test-sanitize test-fuzz

test-release: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets (clang), with ASan and UBSan; each runs FUZZ_SECONDS.
fuzz-build:
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DQUILLMERE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)

fuzz: fuzz-build
	@tests/fuzz/run $(FUZZBUILD) $(FUZZ_SECONDS)

# A few seconds each inside `make test`.
test-fuzz: fuzz-build
	@tests/fuzz/run $(FUZZBUILD) 5

# Google Benchmark and the real program through a pseudo-terminal; a short
# report, with the full output left in $(BUILD)/bench.json and bench.txt.
bench: all
	@bench/report $(BUILD)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD)
