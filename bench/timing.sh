# Sourced by the bench scripts that time whole commands: `seconds`, `median` and `pair`.
#
# `pair NAME_A NAME_B` runs the functions a_run and b_run once each to warm up, then RUNS times in
# turn (A B A B ...), so a machine whose speed drifts affects both alike; it prints both medians and
# their ratio. The caller sets `runs` and `work` (a scratch folder) first.

seconds() {  # COMMAND...: the wall seconds it took, its output and status passed over
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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
