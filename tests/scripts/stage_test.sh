#!/usr/bin/env bash
# test.sh's stage(): a stage whose first step fails fails, and runs none of its later steps (bash
# ignores `set -e` in a function called on the left of `||`, so this does not come for free); a
# stage whose steps all pass passes.
#
#   tests/scripts/stage_test.sh TEST_SH     exit 0: passed, 1: failed
set -uo pipefail
stage_function=$(sed -n '/^stage() {/,/^}/p' "$1")
[ -n "$stage_function" ] || { echo "FAILED: no stage() in $1"; exit 1; }

run() {  # run STEPS: a stage of those steps in a fresh shell; prints its output, then its status
  bash -c "set -euo pipefail
$stage_function
steps() { $1; }
stage 'a stage' steps
echo 'after the stage'" 2>&1 | sed -E 's/[0-9]+ min [0-9]+ s/M min S s/'  # wall time: not ours to judge
  echo "status ${PIPESTATUS[0]}"
}

failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1"; echo "  expected: $(printf '%q' "$2")"; echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}

out=$(run 'false; echo "a later step ran"; true')
check "a failing first step fails the stage and stops the script" \
  $'== a stage\n== a stage: FAILED after M min S s\nstatus 1' "$out"
out=$(run 'echo one; (exit 3); echo two')
check "the failing step's status is the script's" \
  $'== a stage\none\n== a stage: FAILED after M min S s\nstatus 3' "$out"
out=$(run 'echo one; echo two')
check "a stage whose steps pass passes" \
  $'== a stage\none\ntwo\n== a stage: passed in M min S s\nafter the stage\nstatus 0' "$out"

[ "$failures" -eq 0 ] && echo "passed" && exit 0
echo "$failures check(s) failed"
exit 1
