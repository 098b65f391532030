#!/usr/bin/env bash
# Plants one fault at a time in a copy of the plugin's sources (never in this checkout), builds the
# faulty module, and runs the model-based test and `arena explore` against it; prints, per fault,
# whether each found it, the steps it shrank to and the time it took.
#
#   bench/planted_faults.sh [BUILD]     BUILD: a configured build of this checkout (default: build)
#
# Each fault breaks one of the practice rules the model checks. The copies live in a temporary
# folder that is removed at the end.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/planted-faults-XXXXXX")
trap 'rm -rf "$work"' EXIT

# name | file | sed expression | the rule it breaks
faults=(
  "counts-twice|practice/goal.cpp|s/if (goalScored != 0) return;/if (goalScored != 0 \&\& goalCount > 1) return;/|a goal counts once while the ball stays and the reset waits"
  "ignores-whitelist|practice/goal.cpp|s/if (allowed\[n - 1\]) candidates.push_back(n);/candidates.push_back(n);/|the next target comes from the allowed quadrants"
  "late-reset|practice/goal.cpp|s#static_cast<float>(\*goalResetTimeMs) / 1000.0f;#static_cast<float>(*goalResetTimeMs) / 1000.0f + 0.05f;#|the next target comes goal_reset_time after the goal"
  "stays-green|practice/goal.cpp|s/    targetColor = idleTargetColor;/    if (targetQuadrant != 3) targetColor = idleTargetColor;/|the outline is green and SCORE! shown exactly from a goal to its reset"
  "no-reset-outside|practice/frame.cpp|0,/        ResetDrill();/s//        if (goalCount > 1) ResetDrill();/|outside practice the drill resets"
  "scoreboard-off-by-one|overlay/scoreboard.cpp|s/std::to_string(goalCount)/std::to_string(goalCount > 2 ? goalCount - 1 : goalCount)/|the scoreboard's goals equal the goals counted"
  "draws-outside|practice/frame.cpp|s#        return;  // nothing at all outside the practice modes, not even the aiming line#        if (!*showBallToNetLine) return;#|outside freeplay and custom training nothing is drawn"
  "panel-wrong-variable|ui/settings_panel.cpp|s/cvarManager->getCvar(name).setValue(allowed ? 1 : 0);/cvarManager->getCvar(\"whitelist_quadrant_\" + std::to_string(q.number % 4 + 1)).setValue(allowed ? 1 : 0);/|the settings page and the variables agree"
)

printf '%-22s %-8s %-28s %-8s %-8s %s\n' fault model "model shrunk to" explore "spec" "rule"
for row in "${faults[@]}"; do
  IFS='|' read -r name file expr rule <<<"$row"
  src="$work/$name"
  mkdir -p "$src"
  (cd "$here" && git ls-files -z | xargs -0 cp --parents -t "$src")
  sed -i "$expr" "$src/$file"
  if cmp -s "$here/$file" "$src/$file"; then echo "$name: the patch did not apply" >&2; continue; fi
  cmake -S "$src" -B "$src/b" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1
  if ! cmake --build "$src/b" --target Trevanto >/dev/null 2>&1; then echo "$name: does not build" >&2; continue; fi
  module="$src/b/Trevanto${MODULE_SUFFIX:-.so}"
  t0=$(date +%s.%N)
  TREVANTO_MODULE="$module" RC_PARAMS="seed=35 max_success=200" "$build/tests/trevanto_model_tests" >"$src/model.txt" 2>&1
  model_status=$?
  t1=$(date +%s.%N)
  shrunk=$(awk '/^std::vector<std::shared_ptr/{on=1;next} on&&/^$/{exit} on{n++; s=s (s?"; ":"") $0} END{print n " steps: " s}' "$src/model.txt")
  "$build/arena/arena" explore --module "$module" --runs 300 --out "$src/explore" -j 2 >"$src/explore.txt" 2>&1
  explore_status=$?
  t2=$(date +%s.%N)
  "$build/arena/arena" explore "$here/arena/explore/practice.explore" --module "$module" --runs 300 --out "$src/spec" -j 2 \
    >"$src/spec.txt" 2>&1
  spec_status=$?
  t3=$(date +%s.%N)
  found_model=$([ $model_status -ne 0 ] && printf 'found' || printf 'missed')
  found_explore=$([ $explore_status -eq 1 ] && printf 'found' || printf 'missed')
  found_spec=$([ $spec_status -eq 1 ] && printf 'found' || printf 'missed')
  printf '%-22s %-8s %-28s %-8s %-8s %s\n' "$name" "$found_model" "$(printf '%.1f s, %s' "$(echo "$t1 - $t0" | bc)" "${shrunk%%:*}")" \
    "$found_explore" "$found_spec" "$rule"
  [ $model_status -ne 0 ] && echo "    model: ${shrunk#*: }"
  echo "    explore: $(grep -E '^arena: (session|shrinking)' "$src/explore.txt" | tr '\n' ' ' | cut -c1-300) ($(printf '%.1f' "$(echo "$t2 - $t1" | bc)") s)"
  echo "    spec: $(grep -E '^arena: (session|shrinking)' "$src/spec.txt" | tr '\n' ' ' | cut -c1-300) ($(printf '%.1f' "$(echo "$t3 - $t2" | bc)") s)"
  [ $spec_status -eq 1 ] && sed -n '/^seed /,$p' "$src/spec/failing.scn" | grep -v '^always\|^camera' | sed 's/^/        /'
  [ $explore_status -eq 1 ] && sed -n '/^seed /,$p' "$src/explore/failing.scn" | sed 's/^/        /' 
done
