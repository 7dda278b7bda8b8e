# Entry points. `make test` and `make demo` install what is missing, configure, build and run.
JOBS ?= $(shell nproc)
BUILD_TEST ?= build/test
BUILD_RELEASE ?= build/release
PREFIX ?= /usr/local
# WERROR=ON makes every compiler warning an error (CI builds so).
WERROR ?= OFF

.PHONY: all deps test demo bench tsan fuzz install package clean

all: test

deps:
	@scripts/install-deps.sh

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; every suite through CTest.
test: deps
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_WERROR=$(WERROR)
	cmake --build $(BUILD_TEST) -j$(JOBS)
	cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

# The threaded-run suites under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUILLON_TSAN=ON -DQUILLON_WERROR=$(WERROR)
	cmake --build build/tsan -j$(JOBS)
	cd build/tsan && ctest --output-on-failure -j$(JOBS) -L threads

# The fuzz targets with every library instrumented (clang, coverage, ASan and UBSan), each run for
# FUZZ_TIME seconds (FUZZ_RUNS=N FUZZ_SEED=S: a fixed number of inputs instead); see scripts/fuzz.sh.
FUZZ_TIME ?= 60
fuzz: deps
	@scripts/install-deps.sh clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_WERROR=$(WERROR)
	cmake --build build/fuzz -j$(JOBS) --target quillon_fuzzers
	FUZZ_TIME=$(FUZZ_TIME) scripts/fuzz.sh build/fuzz

demo: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_WERROR=$(WERROR)
	cmake --build $(BUILD_RELEASE) -j$(JOBS)
	scripts/demo.sh $(BUILD_RELEASE)

# A release build installed under PREFIX: libraries, headers, klreport, the docs, CMake and pkg-config files.
install: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j$(JOBS)
	cmake --install $(BUILD_RELEASE) --prefix $(PREFIX)

# The Debian package of a release build, written into the release build folder.
package: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j$(JOBS)
	cd $(BUILD_RELEASE) && cpack -G DEB

bench: deps
	@scripts/install-deps.sh libmuparser-dev
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_BENCHMARKS=ON
	cmake --build build/bench -j$(JOBS)
	bench/run.sh build/bench

clean:
	rm -rf build
