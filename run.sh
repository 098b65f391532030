#!/usr/bin/env bash
# Set-up, build, then the main job: the arena plays the demo freeplay session with the real
# Trevanto module loaded and leaves its pictures and report in out/. Extra arguments go to the
# `arena` command (for example --fps 60).
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps run
# Ninja where it is installed (so asked after install-deps, which installs it on a new machine); a
# build folder keeps the generator it was first made with.
command -v ninja >/dev/null && export CMAKE_GENERATOR=Ninja
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target arena_cli

start=$(date +%s%N)
status=0
build/arena/arena run arena/scenarios/demo.scn --out out "$@" || status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo
echo "The demo took $((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000))) s."
if [ "$status" -le 1 ]; then
  echo "Pictures: $PWD/out/*.png"
  echo "Contact sheet: $PWD/out/contact-sheet.png"
  echo "Report: $PWD/out/report.json"
fi
exit "$status"
