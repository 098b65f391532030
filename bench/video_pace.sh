#!/usr/bin/env bash
# What `arena run --video` costs beside the encoder it feeds:
#
#   bench/video_pace.sh [RUNS]      (default 5; needs build/ built and ffmpeg)
#
# A: the demo with --video (1920x1080, 30 frames per second of game time).
# B: ffmpeg alone encoding the same number of 1920x1080 frames of a synthetic source
#    (-f lavfi -i testsrc2) with the arena's own encoder settings (arena/scenario/video_recorder.cpp:
#    VP9 in real-time mode, -cpu-used 8, -row-mt 1, 4 Mbit/s, yuv420p).
# The ratio A/B says how close the run comes to the encoder's own pace; the run renders every video
# frame as well, so 1 is out of reach.
#
# Each figure is the median of RUNS runs after one warm-up; A and B run in turn (A B A B ...), so a
# machine whose speed drifts affects both alike. Timed with `date +%s%N` around the whole command.
# Quote the ratio: the absolute times move with the machine's other load.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
arena=build/arena/arena
[ -x "$arena" ] || { echo "video_pace: build $arena first" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "video_pace: ffmpeg is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/timing.sh

a_run() { "$arena" run arena/scenarios/demo.scn --out "$work/demo" --video --quiet; }
a_run >/dev/null 2>&1 || { echo "video_pace: the demo with --video failed" >&2; exit 1; }
frames=$(sed -n 's/.*"video": *{[^}]*"frames": *\([0-9]*\).*/\1/p' <(tr -d '\n' <"$work/demo/report.json"))
[ -n "$frames" ] || { echo "video_pace: the demo's report names no video frames" >&2; exit 1; }
b_run() {
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v "$frames" \
    -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -b:v 4M -pix_fmt yuv420p -an -f webm -y "$work/b.webm"
}

echo "== the demo's video, $frames frames at 1920x1080 ($runs runs each)"
pair "demo --video" "ffmpeg alone, testsrc2, same settings"
