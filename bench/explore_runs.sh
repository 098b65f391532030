#!/usr/bin/env bash
# Times `arena explore` from outside: 300 sessions of the real module on two cores (taskset -c 0,1,
# -j 2 and -j 4), without a spec and with the project's (arena/explore/practice.explore), and the
# shrinking of a planted crash (tests/fixtures/explore_crash.cpp).
#
#   bench/explore_runs.sh [BUILD] [RUNS]     defaults: build, 300
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-300}
out=$(mktemp -d "${TMPDIR:-/tmp}/explore-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT
for jobs in 2 4; do
  t0=$(date +%s.%N)
  taskset -c 0,1 "$build/arena/arena" explore --module "$build/Trevanto.so" --runs "$runs" -j "$jobs" --out "$out/j$jobs" >/dev/null
  t1=$(date +%s.%N)
  printf 'explore %d sessions, 2 cores, -j %d: %.1f s\n' "$runs" "$jobs" "$(echo "$t1 - $t0" | bc)"
  taskset -c 0,1 "$build/arena/arena" explore "$here/arena/explore/practice.explore" --module "$build/Trevanto.so" \
    --runs "$runs" -j "$jobs" --out "$out/s$jobs" >/dev/null
  t2=$(date +%s.%N)
  printf 'explore practice.explore %d sessions, 2 cores, -j %d: %.1f s\n' "$runs" "$jobs" "$(echo "$t2 - $t1" | bc)"
done
taskset -c 0,1 "$build/arena/arena" explore --module "$build/tests/fixture_modules/explore_crash.so" --runs 300 -j 4 \
  --out "$out/crash" >/dev/null || true
python3 -c "import json,sys; f=json.load(open(sys.argv[1]))['failure']; print('shrinking the planted crash: %d steps to %d in %.1f s (%d tries)' % (f['stepsBefore'], f['stepsAfter'], f['shrinkSeconds'], f['shrinkTries']))" "$out/crash/report.json"
