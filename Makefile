# Entry points. `make test` and `make demo` install what is missing, configure, build and run.
JOBS ?= $(shell nproc)
BUILD_TEST ?= build/test
BUILD_RELEASE ?= build/release

.PHONY: all deps test demo bench tsan clean

all: test

deps:
	@scripts/install-deps.sh

# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; every suite through CTest.
test: deps
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON
	cmake --build $(BUILD_TEST) -j$(JOBS)
	cd $(BUILD_TEST) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS)

# The threaded-run suites under ThreadSanitizer.
tsan: deps
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DQUILLON_TSAN=ON
	cmake --build build/tsan -j$(JOBS)
	cd build/tsan && ctest --output-on-failure -j$(JOBS) -L threads

demo: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j$(JOBS)
	scripts/demo.sh $(BUILD_RELEASE)

bench: deps
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLON_TESTS=OFF -DQUILLON_BENCHMARKS=ON
	cmake --build build/bench -j$(JOBS)
	bench/run.sh build/bench

clean:
	rm -rf build
