# A thin layer over CMake: `make` builds, `make run` starts the program,
# `make test` runs every test (also under ASan and UBSan), `make bench` measures.
BUILD      ?= build
SANBUILD   ?= build-sanitize
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test test-release test-sanitize bench clean

all:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: all
	@./$(BUILD)/quillmere

test: test-release test-sanitize

test-release: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	ctest --test-dir $(SANBUILD) --output-on-failure -j $(JOBS)

bench: all
	@./$(BUILD)/quillmere_bench

clean:
	rm -rf $(BUILD) $(SANBUILD)
