#!/usr/bin/env bash
# Formats the project's C++ sources (src, tests, bench, fuzz; not the fixtures in tests/data)
# with clang-format and the style in .clang-format.
#   scripts/format.sh [FILE...]           rewrites the files (all sources when none is named)
#   scripts/format.sh --check [FILE...]   changes nothing: names each file that would change and
#                                         counts its lines that would; fails when any would
# CLANG_FORMAT names another clang-format program.
set -euo pipefail
cd "$(dirname "$0")/.."
cf="${CLANG_FORMAT:-clang-format}"
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                         'fuzz/*.cpp' 'fuzz/*.h' | grep -v '^tests/data/')
fi
if [ $check -eq 0 ]; then
  "$cf" -i --style=file "${files[@]}"
  exit 0
fi
total=0
changed=0
for f in "${files[@]}"; do
  n=$("$cf" --style=file "$f" | diff "$f" - | grep -c '^<' || true)
  if [ "$n" -gt 0 ]; then
    echo "$f: $n lines"
    total=$((total + n))
    changed=$((changed + 1))
  fi
done
echo "${#files[@]} files, $changed would change, $total lines"
[ $total -eq 0 ]
