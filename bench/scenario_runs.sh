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

seconds() {  # COMMAND...: the wall seconds it took
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# NAME_A NAME_B: times a_run and b_run in turn, prints both medians and their ratio.
pair() {
  a_run >/dev/null 2>&1 || true
  b_run >/dev/null 2>&1 || true
  : >"$work/a"
  : >"$work/b"
  for _ in $(seq "$runs"); do
    seconds a_run >>"$work/a"
    seconds b_run >>"$work/b"
  done
  local a b
  a=$(median <"$work/a")
  b=$(median <"$work/b")
  printf '%-44s %7.3f s\n%-44s %7.3f s\n%-44s %7.3f\n' "$1" "$a" "$2" "$b" "ratio" "$(echo "scale=4; $a / $b" | bc)"
}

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
