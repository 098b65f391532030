#!/usr/bin/env bash
# Wall time of whole `arena run` commands, as a person or CI waits for them:
#
#   bench/scenario_runs.sh [RUNS]      (default 7; needs build/ built)
#
# Index
#  - goldens   the demo with its golden checks against the same demo without them
#  - folder    tests/scenarios as one folder run with -j 2 on two cores, against the sum of its
#              scenarios run one after another on the same two cores
#
# Each figure is the median of RUNS runs after one warm-up; the pairs run in turn (A B A B ...), so a
# machine whose speed drifts affects both sides alike. Timed with `date +%s%N` around the whole
# command: process start, module load and the outputs' writes included. The machine's other load
# shows in the spread: quote the ratios, not the absolute times.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-7}
arena=build/arena/arena
[ -x "$arena" ] || { echo "scenario_runs: build $arena first" >&2; exit 2; }
command -v taskset >/dev/null || { echo "scenario_runs: taskset (util-linux) is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/timing.sh

# --- goldens ------------------------------------------------------------------------------------
grep -v '^expect golden' arena/scenarios/demo.scn >"$work/demo-without-goldens.scn"
a_run() { "$arena" run arena/scenarios/demo.scn --out "$work/with" --quiet; }
b_run() { "$arena" run "$work/demo-without-goldens.scn" --out "$work/without" --quiet; }
echo "== the demo's golden checks ($runs runs each)"
pair "demo, 12 golden checks" "demo without them"

# --- folder -------------------------------------------------------------------------------------
a_run() { taskset -c 0,1 "$arena" run tests/scenarios/ --out "$work/folder" -j 2 --quiet; }
b_run() {
  for scenario in tests/scenarios/*.scn; do
    taskset -c 0,1 "$arena" run "$scenario" --out "$work/single/$(basename "$scenario" .scn)" --quiet
  done
}
echo "== tests/scenarios on two cores ($runs runs each)"
pair "one folder run, -j 2" "the single runs, one after another"
