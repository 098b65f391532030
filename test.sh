#!/usr/bin/env bash
# Set-up, build and tests.
#
#   ./test.sh          every test: once in a normal build, then again with AddressSanitizer and
#                      UndefinedBehaviorSanitizer, where any report fails the run; then the Windows
#                      build and its tests under Wine; then the fuzz targets, briefly (scripts/fuzz
#                      runs them for longer)
#   ./test.sh --fast   only the test program (and what it needs) in build/, and only the tests
#                      labelled `unit`: no scenario, play or platform tests, no sanitizer, Windows or
#                      fuzz pass
#
# Test groups: `ctest --test-dir build -L unit|scenario|play|platform` (docs/testing.md).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
# Ninja where it is installed; a build folder keeps the generator it was first made with.
command -v ninja >/dev/null && export CMAKE_GENERATOR=Ninja

fast=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fast) fast=1; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown argument \"$1\" (see ./test.sh --help)" >&2; exit 2 ;;
  esac
done

scripts/install-deps

if [ "$fast" = 1 ]; then
  echo "== build (the test program)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target trevanto_tests
  echo "== unit tests"
  ctest --test-dir build -L unit --output-on-failure -j "$jobs"
  echo "== unit tests passed"
  exit 0
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build (address + undefined-behaviour sanitizers)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTREVANTO_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests (sanitizers)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Windows: Trevanto.dll, the arena and the tests, cross-built with MinGW-w64, run under Wine"
scripts/build-windows
scripts/test-windows

echo "== fuzzers (clang, libFuzzer + sanitizers): the seed corpora, then a bounded number of inputs"
scripts/fuzz --runs 20000
echo "== all tests passed"
