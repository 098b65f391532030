#!/usr/bin/env bash
# Set-up, build, then the main job: the arena plays the demo freeplay session with the real
# Trevanto module loaded and leaves its pictures and report in out/.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

build/arena/arena run arena/scenarios/demo.scn --out out "$@"
