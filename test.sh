#!/usr/bin/env bash
# Set-up, build and tests, in stages that stop at the first failure, each with its wall time:
#
#   1. unit       the sources' format (scripts/format --check), then the unit test program alone
#                 (plugin/, arena/) in build/, and its tests
#   2. the rest   everything else in build/ (the `arena` command, scenario, play and platform
#                 tests, the benchmark), and those tests
#   3. sanitizers every test again in build-asan/, with AddressSanitizer and
#                 UndefinedBehaviorSanitizer, where any report fails the run
#   4. Windows    the Windows build and its tests under Wine
#   5. fuzz       the fuzz targets, briefly (scripts/fuzz runs them for longer)
#
#   ./test.sh          every stage
#   ./test.sh --fast   stage 1 only: builds only what the unit tests need
#
# Test groups: `ctest --test-dir build -L unit|scenario|play|platform` (docs/testing.md).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

fast=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fast) fast=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown argument \"$1\" (see ./test.sh --help)" >&2; exit 2 ;;
  esac
done

# One stage: its name, then the command; its wall time is printed when it ends, passed or failed.
# The stage runs in a subshell outside any `||`: there, bash ignores `set -e` within functions, and
# a stage whose build failed would go on to pass on the tests of the build before.
stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  set +e
  (set -e; "$@")
  status=$?
  set -e
  local took=$((SECONDS - start))
  if [ "$status" != 0 ]; then
    echo "== $name: FAILED after $((took / 60)) min $((took % 60)) s" >&2
    exit "$status"
  fi
  echo "== $name: passed in $((took / 60)) min $((took % 60)) s"
}

unit() {
  scripts/format --check
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target trevanto_unit_tests
  ctest --test-dir build -L unit --output-on-failure -j "$jobs"
}

the_rest() {
  cmake --build build -j "$jobs"
  ctest --test-dir build -LE unit --output-on-failure -j "$jobs"
}

sanitizers() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTREVANTO_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

windows() {
  scripts/build-windows
  scripts/test-windows
}

scripts/install-deps
# Ninja where it is installed (so asked after install-deps, which installs it on a new machine); a
# build folder keeps the generator it was first made with.
command -v ninja >/dev/null && export CMAKE_GENERATOR=Ninja

stage "unit tests" unit
if [ "$fast" = 1 ]; then
  exit 0
fi
stage "the rest: the arena command, scenario, play and platform tests" the_rest
stage "sanitizers (address + undefined behaviour): every test again" sanitizers
stage "Windows: Trevanto.dll, the arena and the tests, cross-built with MinGW-w64, run under Wine" windows
stage "fuzzers (clang, libFuzzer + sanitizers): the seed corpora, then a bounded number of inputs" \
  scripts/fuzz --runs 20000
echo "== all tests passed"
