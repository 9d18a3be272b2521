# SPDX-License-Identifier: GPL-3.0-or-later
# The two everyday commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run test test-clang clean test-sanitize fuzz bench bench-start install package \
        package-check windows test-windows

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKADRIX_TESTS=ON

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Every test but the Debian package's build and checks (label "package"): `make package-check`.
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS) -LE '^package$$'

run: build
	scripts/run-kadrix $(BUILD_DIR)

# `make install` puts Kadrix under PREFIX (and DESTDIR, when given); run from there, it keeps its
# settings and catalogue in the user's folders. `make package` builds the Debian package for /usr
# from debian/ with dpkg-buildpackage, in a copy of the tree, and checks it with lintian:
# $(BUILD_DIR)/kadrix_<version>_<arch>.deb, with kadrix-dbgsym_<version>_<arch>.deb, the
# .buildinfo and the .changes beside it.
PREFIX ?= /usr/local

install: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD_DIR) --target kadrix --parallel $(JOBS)
	cmake --install $(BUILD_DIR)

package:
	scripts/install-deps --package
	JOBS=$(JOBS) scripts/build-package --lintian $(BUILD_DIR)

# The Debian packages built by dpkg-buildpackage in build/package-test/ and checked as installed
# (control fields, files, debugging symbols, hardening, lintian, manual pages, the unpacked program
# run): the tests labelled "package", a few minutes, which `make test` leaves out.
package-check:
	scripts/install-deps --package
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKADRIX_TESTS=ON
	cmake --build $(BUILD_DIR) --target kadrix kadrix_package_tests --parallel $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -L '^package$$'

# Benchmarks, not part of `make test`: a Release build in $(BUILD_DIR), the catalogues it lacks
# generated under $(BUILD_DIR)/bench-data, then every benchmark. BENCH_ARGS go to kadrix_bench
# (BENCH_ARGS=--benchmark_format=json); only kadrix_bench writes to standard output.
BENCH_SIZES ?= 1000 10000 100000 1000000
BENCH_DATA = $(BUILD_DIR)/bench-data

bench:
	@scripts/install-deps 1>&2
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKADRIX_TESTS=ON -DKADRIX_BENCH=ON 1>&2
	@cmake --build $(BUILD_DIR) --target kadrix-gen kadrix_bench --parallel $(JOBS) 1>&2
	@mkdir -p $(BENCH_DATA)
	@for n in $(BENCH_SIZES); do \
	  test -f $(BENCH_DATA)/films-$$n.dat || $(BUILD_DIR)/bench/kadrix-gen $$n $(BENCH_DATA)/films-$$n.dat || exit 1; \
	done
	@QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/kadrix_bench --data=$(BENCH_DATA) $(BENCH_ARGS)

# Start to main window under Xvfb for catalogues of START_SIZES films, START_RUNS timed starts
# each (median, spread, peak memory): bench/start-to-window, with the Release program.
START_SIZES ?= 0 1000 100000 1000000
START_RUNS ?= 5

bench-start:
	@scripts/install-deps --bench 1>&2
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKADRIX_TESTS=ON -DKADRIX_BENCH=ON 1>&2
	@cmake --build $(BUILD_DIR) --target kadrix kadrix-gen kadrix-window-timer --parallel $(JOBS) 1>&2
	@bench/start-to-window $(BUILD_DIR) $(START_RUNS) $(START_SIZES)

# The same tree built with Clang (the compiler `make fuzz` uses) in its own folder, warnings as
# errors as with GCC: the program, the tests and the benchmarks, then the tests of that build. It
# leaves out the X suite (kadrix_x_suite, the tests named XSuiteTest.*) and the Debian package tests
# (label "package"): they check the program from outside, through X and through dpkg, and
# `make test` and `make package-check` already run them; here they would only take minutes to
# prove it again.
CLANG_DIR ?= build-clang
CLANG_CXX ?= clang++-14

test-clang: deps
	cmake -S . -B $(CLANG_DIR) -DCMAKE_BUILD_TYPE=Release -DKADRIX_TESTS=ON -DCMAKE_CXX_COMPILER=$(CLANG_CXX)
	cmake --build $(CLANG_DIR) --parallel $(JOBS)
	cd $(CLANG_DIR) && QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure --parallel $(JOBS) -E '^XSuiteTest\.' -LE '^package$$'

# Checked builds, each in its own folder: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets run for FUZZ_SECONDS each.
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKADRIX_TESTS=ON -DKADRIX_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure --parallel $(JOBS) -LE '^package$$'

fuzz:
	scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(CLANG_CXX) \
	  -DKADRIX_TESTS=OFF -DKADRIX_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target kadrix_fuzz_targets --parallel $(JOBS)
	fuzz/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# Kadrix for Windows, cross-built with Debian's MinGW-w64 compilers against the SDK that
# scripts/build-windows-sdk builds once per machine from Debian's source packages (about an hour on
# two cores the first time): $(WINDOWS_DIR)/Kadrix-<version>-windows-x64.zip, one static Kadrix.exe
# with LICENSE and ПРОЧТИ.txt. `make test-windows` runs the layers' test programs and a smoke test
# of the ZIP's Kadrix.exe under Wine (scripts/test-windows); nothing here runs real Windows.
WINDOWS_DIR ?= build-windows

windows:
	JOBS=$(JOBS) scripts/build-windows $(WINDOWS_DIR)

test-windows:
	JOBS=$(JOBS) scripts/build-windows --tests $(WINDOWS_DIR)
	scripts/test-windows $(WINDOWS_DIR)

clean:
	rm -rf $(BUILD_DIR)
