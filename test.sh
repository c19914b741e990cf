#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-test/, builds the program, libraries and benchmarks of a Release tree in
# build-release/ and the fuzz targets with clang in build-fuzz/, runs the whole test
# suite headless, then each fuzz target for a few seconds over its seeds. Exits with
# ctest's code, or the fuzz runs' when the tests passed.
set -eu
cd "$(dirname "$0")"
root=$(pwd)
./scripts/deps.sh
jobs=$(nproc)
# The benchmarks are not tests: the Release tree below builds them.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVANE_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
# A Release tree of the program, the libraries and the benchmarks catches what only that
# configuration breaks; the test programs are compiled once, in the tree above.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVANE_BENCHMARKS=ON -DKELVANE_TESTS=OFF >/dev/null
cmake --build build-release -j "$jobs"
# The readers' fuzz targets: a clang build of the data library with the fuzzer's coverage.
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

set +e
(cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600)
status=$?
# Each target a few seconds over its seeds and dictionary; an input that fails fails the run.
(cd build-fuzz && ctest --output-on-failure -j "$jobs" --timeout 300)
fuzzed=$?
set -e
[ $status -ne 0 ] && exit $status
exit $fuzzed
