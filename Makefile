# A thin layer over CMake: `make` builds, `make run` starts the program,
# `make test` runs every test (also under ASan and UBSan), `make bench` measures.
BUILD      ?= build
SANBUILD   ?= build-sanitize
FUZZBUILD  ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS  += --no-print-directory

.PHONY: all configure run install uninstall package test test-release test-sanitize test-arm64 \
        test-debian test-fuzz fuzz \
        fuzz-build bench mutants web format format-check clean

# Configures build directory $(1) with the flags $(2), quietly but for the
# lines that say what was left out and why.
define configure
	@mkdir -p $(1)
	@cmake -S . -B $(1) $(2) >$(1)/configure.log || { cat $(1)/configure.log; exit 1; }
	@grep -E '^-- .* off: ' $(1)/configure.log || true
endef

all: configure
	@cmake --build $(BUILD) -j $(JOBS)

# TOOLCHAIN=tools/aarch64-linux-gnu.cmake (in a build folder of its own, say
# BUILD=build-arm64) cross-builds, for make package too.
configure:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release \
	  $(if $(TOOLCHAIN),-DCMAKE_TOOLCHAIN_FILE=$(abspath $(TOOLCHAIN))))

# Only the program, not the tests and benchmarks; first what building it needs
# (installed when run as root, otherwise named with the command that installs it).
run:
	@tools/install-deps --program
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillmere
	@./$(BUILD)/quillmere

# The program, stripped, its manual page, the completions and, where this
# tree builds it, the page under PREFIX (DESTDIR, if set, in front of it).
PREFIX ?= /usr/local
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillmere_installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Removes exactly the files `make install` put there, as cmake --install
# listed them in $(BUILD)/install_manifest.txt (give the same DESTDIR), and
# the folders that are this program's alone.
uninstall:
	@[ -f $(BUILD)/install_manifest.txt ] && [ -f $(BUILD)/uninstall.cmake ] || \
	  { echo "nothing to uninstall: no $(BUILD)/install_manifest.txt" >&2; exit 1; }
	@DESTDIR="$(DESTDIR)" cmake -P $(BUILD)/uninstall.cmake

# $(BUILD)/quillmere_<version>_<arch>.deb: the program, its manual page, copyright,
# changelog and, where this tree builds it, the page.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quillmere_installable
	@cd $(BUILD) && cpack

# Each stage's time is printed at the end. It first installs what the machine
# lacks when run as root; otherwise it names what is missing and stops.
test:
	@tools/install-deps
	@times=""; \
	for stage in test-release test-sanitize test-fuzz; do \
	  start=$$(date +%s); \
	  $(MAKE) --no-print-directory $$stage || exit 1; \
	  times="$$times  $$stage $$(($$(date +%s) - start)) s;"; \
	done; \
	echo "time per stage:$$times"

# The page (where Emscripten is found) is built with the rest, its warnings errors too.
# The benchmarks are make bench's, not built here.
test-release:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=ON -DQUILLMERE_WERROR=ON \
	  -DQUILLMERE_BENCHMARKS=OFF)
	@cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS) -LE debian

# The exhaustive sweeps take ten seconds and more under the sanitizers; the
# unit tests and the fuzz target run the same code there.
SANITIZE_TESTS ?= -LE exhaustive

test-sanitize:
	$(call configure,$(SANBUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_SANITIZE=ON \
	  -DQUILLMERE_TESTS=ON -DQUILLMERE_WERROR=ON)
	@cmake --build $(SANBUILD) -j $(JOBS)
	ctest --test-dir $(SANBUILD) --output-on-failure --no-tests=error -j $(JOBS) $(SANITIZE_TESTS)

# The program and all its tests cross-built for arm64 (Debian's
# g++-aarch64-linux-gnu and its multiarch libraries), then the unit and
# exhaustive tests under qemu-user, and the arm64 package built and checked
# (its files, its Depends, lintian).
ARMBUILD ?= build-arm64
test-arm64:
	@tools/install-deps --arm64
	$(call configure,$(ARMBUILD),-DCMAKE_TOOLCHAIN_FILE=$(abspath tools/aarch64-linux-gnu.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=ON -DQUILLMERE_BENCHMARKS=OFF -DQUILLMERE_WERROR=ON)
	@cmake --build $(ARMBUILD) -j $(JOBS)
	ctest --test-dir $(ARMBUILD) --output-on-failure --no-tests=error -j $(JOBS) \
	  -L 'unit|exhaustive|package'

# The source package: dpkg-buildpackage -us -uc on a clean copy of the tree
# (the pkg.quillmere.nopage profile), then lintian on the .changes and a
# comparison with make package's; the package test that make test leaves
# out, since it builds the whole program twice more. .ci/run runs it after
# make test, in the same build folder.
test-debian:
	@tools/install-deps
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=ON -DQUILLMERE_WERROR=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	QUILLMERE_JOBS=$(JOBS) ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -L debian

# libFuzzer targets (clang), with ASan and UBSan; each runs FUZZ_SECONDS.
fuzz-build:
	$(call configure,$(FUZZBUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DQUILLMERE_FUZZ=ON -DQUILLMERE_WERROR=ON)
	@cmake --build $(FUZZBUILD) -j $(JOBS)

fuzz: fuzz-build
	@tests/fuzz/run $(FUZZBUILD) $(FUZZ_SECONDS)

# A few seconds each inside `make test`.
test-fuzz: fuzz-build
	@tests/fuzz/run $(FUZZBUILD) 5

# The program as one web page, $(BUILD)/web/quillmere.html, built with
# Emscripten by the same build (which makes it anyway where Emscripten is found).
web:
	@command -v emcmake >/dev/null 2>&1 || \
	  { echo "make web needs Emscripten (tools/install-deps installs it)" >&2; exit 1; }
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DQUILLMERE_WEB=ON)
	@cmake --build $(BUILD) -j $(JOBS) --target quillmere_page

# Google Benchmark and the real program through a pseudo-terminal; a short
# report, with the full output left in $(BUILD)/bench.json and bench.txt.
# Then the page's figures in headless Chromium, and Lighthouse's scores for it
# (its npm package, pinned in bench/package.json, only the benchmarks use).
# First what it needs, as for make test.
bench:
	@tools/install-deps --bench
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DQUILLMERE_BENCHMARKS=ON -DQUILLMERE_WEB=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	@bench/report $(BUILD)
	@node bench/page.mjs $(BUILD)/web/quillmere.html
	@node bench/lighthouse.mjs $(BUILD)/web/quillmere.html

# One-line faults put into a scratch copy (build-mutants/), each of which a
# test must catch; the table is in the script. Not part of `make test`.
mutants:
	@tests/mutants -j $(JOBS)

# clang-format on every tracked C++ source, with the committed .clang-format.
format:
	@git ls-files -z '*.cc' '*.h' | xargs -0 clang-format -i

# Fails, naming the places, where a tracked source is not formatted so.
format-check:
	@git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD) $(ARMBUILD) build-mutants
