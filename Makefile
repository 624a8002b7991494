# Tabwell: `make run` and `make test` install what is missing, build, and start the program or run every test.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

# Debian packages the build, the tests, the benchmarks and the fixture writers need.
PACKAGES = cmake make g++ clang pkg-config qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev \
           pxlib-dev python3 python3-dbf python3-dbfread xvfb xauth hyperfine pgdbf x11-apps \
           poppler-utils \
           libsqlite3-dev libuchardet-dev sqlite3 clang-format

SUDO := $(shell if [ "$$(id -u)" -ne 0 ]; then command -v sudo >/dev/null 2>&1 && echo sudo; fi)

# Every C++ file of the program, its tests, benchmarks and fuzz targets, in the style of .clang-format.
FORMAT_FILES = $(shell find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)

.PHONY: all deps build build-asan test run bench fuzz fixtures format format-check clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -z "$$missing" ]; then exit 0; fi; \
	echo "Installing missing Debian packages:$$missing"; \
	if [ "$$(id -u)" -ne 0 ] && [ -z "$(SUDO)" ]; then \
	  echo "Cannot install packages: not root and sudo is not available."; \
	  echo "Please run as root: apt-get install$$missing"; exit 1; \
	fi; \
	$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing || { \
	  echo "Installing the packages failed. Please install them yourself: apt-get install$$missing"; exit 1; }

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTABWELL_SANITIZE=ON -DTABWELL_GUI=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The format check, the normal build's tests (unit, corpus, widget, fuzz replays), then the core tests under
# the sanitizers.
test: build build-asan
	@$(MAKE) --no-print-directory format-check
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/tabwell --samples "$(CURDIR)/samples"

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTABWELL_BENCH=ON -DTABWELL_GUI=ON -DTABWELL_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bench/run.sh $(BENCH_BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABWELL_LIBFUZZER=ON -DTABWELL_GUI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest -R fuzz_instrumentation --output-on-failure
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Rewrites the committed fixture tables with the writers that are not ours (pxlib, python3-dbf).
fixtures: deps
	tests/fixtures/make-fixtures.sh

# Rewrites every C++ file in the style of .clang-format.
format: deps
	clang-format -i $(FORMAT_FILES)

# Changes nothing; fails naming every file the formatter would change.
format-check: deps
	@unformatted=$$(printf '%s\n' $(FORMAT_FILES) | \
	  xargs -P $(JOBS) -I{} sh -c 'clang-format --dry-run --Werror "{}" >/dev/null 2>&1 || echo "{}"' | LC_ALL=C sort); \
	if [ -n "$$unformatted" ]; then \
	  echo "These files are not formatted as .clang-format says (make format rewrites them):"; \
	  for f in $$unformatted; do echo "  $$f"; done; \
	  exit 1; \
	fi; \
	echo "Every C++ file is formatted as .clang-format says."

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
