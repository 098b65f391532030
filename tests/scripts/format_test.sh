#!/usr/bin/env bash
# scripts/format on a small checkout of its own: which files --check names (drifting ones, new ones
# too, never a build folder's), its exit status, --diff, formatting in place, paths, bad usage, and
# a copy without git.
#
#   tests/scripts/format_test.sh SOURCE_DIR     exit 0: passed, 1: failed, 77: no clang-format-14 or git
set -uo pipefail
source_dir=$1
command -v clang-format-14 >/dev/null || { echo "SKIP: clang-format-14 is not installed"; exit 77; }
# The checkout it makes is a git one (a copy without git is tried too).
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/format-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}

# A checkout: one file formatted, two drifting (one in a folder), one new and drifting, one in an
# ignored build folder, and a text file that is no source.
make_checkout() {
  local dir=$1
  mkdir -p "$dir/scripts" "$dir/lib" "$dir/build"
  cp "$source_dir/.clang-format" "$dir/"
  cp "$source_dir/scripts/format" "$dir/scripts/"
  printf 'int formatted() { return 1; }\n' >"$dir/good.cpp"
  printf 'int  drifting( ) { return 2; }\n' >"$dir/bad.cpp"
  printf 'struct  Drifting {int x;};\n' >"$dir/lib/bad.h"
  printf 'int  untracked(){return 3;}\n' >"$dir/new.cc"
  printf 'int  built(){return 4;}\n' >"$dir/build/generated.cpp"
  printf 'int  not(){return 5;}\n' >"$dir/notes.txt"
  printf 'build/\n' >"$dir/.gitignore"
  if [ "${2:-git}" = git ]; then
    git -C "$dir" init -q
    git -C "$dir" add .clang-format scripts good.cpp bad.cpp lib .gitignore
  fi
}

repo=$work/repo
make_checkout "$repo"
before=$(cat "$repo/bad.cpp")

out=$("$repo/scripts/format" --check 2>/dev/null); status=$?
check "--check names the drifting files, new ones too, not the build folder's" \
  $'bad.cpp\nlib/bad.h\nnew.cc' "$out"
check "--check exits 1 on drift" 1 "$status"
check "--check changes nothing" "$before" "$(cat "$repo/bad.cpp")"

out=$(cd "$repo/lib" && ../scripts/format --check . 2>/dev/null); status=$?
check "a path limits --check to it, relative to where it runs" "lib/bad.h" "$out"
check "--check on a path exits 1 on drift" 1 "$status"

(cd "$work" && "$repo/scripts/format" --check good.cpp >/dev/null 2>&1)
check "a path is the caller's: good.cpp from another folder is not found, exit 2" 2 $?
out=$(cd "$repo" && scripts/format --check good.cpp); status=$?
check "--check on a formatted file prints nothing" "" "$out"
check "--check on a formatted file exits 0" 0 "$status"

out=$(cd "$repo" && scripts/format --diff bad.cpp 2>/dev/null); status=$?
check "--diff shows the change" 1 "$(grep -c '^+int drifting() { return 2; }$' <<<"$out")"
check "--diff exits 1 on drift" 1 "$status"

out=$(cd "$repo" && scripts/format 2>/dev/null); status=$?
check "formatting names what it changed" $'bad.cpp\nlib/bad.h\nnew.cc\nformat: formatted 3 of 4 file(s)' "$out"
check "formatting exits 0" 0 "$status"
check "formatting rewrites in place" "int drifting() { return 2; }" "$(cat "$repo/bad.cpp")"
check "the build folder is left alone" "int  built(){return 4;}" "$(cat "$repo/build/generated.cpp")"
out=$(cd "$repo" && scripts/format --check 2>&1); status=$?
check "after formatting nothing drifts" "0:" "$status:$out"

(cd "$repo" && scripts/format --no-such-option >/dev/null 2>&1); check "an unknown option exits 2" 2 $?
(cd "$repo" && scripts/format --check missing.cpp >/dev/null 2>&1); check "a missing path exits 2" 2 $?
(cd "$repo" && scripts/format --check /etc >/dev/null 2>&1); check "a path outside the checkout exits 2" 2 $?
out=$(cd "$repo" && scripts/format --help); status=$?
check "--help exits 0" 0 "$status"
check "--help tells --check" 1 "$(grep -c -- '--check \[PATH...\]' <<<"$out")"

copy=$work/copy
make_checkout "$copy" nogit
out=$("$copy/scripts/format" --check 2>/dev/null); status=$?
check "without git every source outside the build folders counts" $'bad.cpp\nlib/bad.h\nnew.cc' "$out"
check "without git --check exits 1 on drift" 1 "$status"
out=$(cd "$copy/lib" && ../scripts/format --check . 2>/dev/null)
check "without git a path \".\" limits --check to its folder" "lib/bad.h" "$out"
out=$(cd "$copy" && scripts/format --check . 2>/dev/null)
check "without git \".\" at the top is the whole copy" $'bad.cpp\nlib/bad.h\nnew.cc' "$out"

[ "$failures" -eq 0 ] && echo "passed" && exit 0
echo "$failures check(s) failed"
exit 1
