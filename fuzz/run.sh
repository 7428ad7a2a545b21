#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $TAMIX_FUZZ_DIR) and runs each
# for SECONDS (default 20) from a seed corpus made of tests/data, examples and fuzz/corpus.
#   fuzz/run.sh [SECONDS] [TARGET...]
# targets: table_reader_fuzz delimited_reader_fuzz ini_fuzz batch_options_fuzz analysis_fuzz
# A finding stops its target; the input is kept as build-fuzz/findings/<target>-crash-..., and
# the script fails. The corpus grown in build-fuzz/corpus/ is kept for the next run.
# TAMIX_FUZZ_SEED fixes libFuzzer's seed (default 1, so that a short run repeats itself).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
dir="${TAMIX_FUZZ_DIR:-build-fuzz}"
seed="${TAMIX_FUZZ_SEED:-1}"

CXX="${CXX_FUZZ:-clang++}" cmake -S fuzz -B "$dir" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in table_reader_fuzz delimited_reader_fuzz ini_fuzz batch_options_fuzz analysis_fuzz; do
    [ -x "$dir/$t" ] && targets+=("$t")
  done
fi

# Seeds. A table input is its separator byte followed by the file, so every table file is
# offered with a tab and, with its tabs replaced, with ';', ',' and a space.
seeds="$dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/table_reader_fuzz" "$seeds/delimited_reader_fuzz" "$seeds/ini_fuzz" "$seeds/batch_options_fuzz" "$seeds/analysis_fuzz"
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  { printf '\t'; cat "$f"; } >"$seeds/table_reader_fuzz/tab_$n"
  # Settings bytes: coefficient, strategy, transformation (two bytes), orientation and constants.
  { printf '\007\000\000\000\000'; cat "$f"; } >"$seeds/analysis_fuzz/plain_$n"
  { printf '\011\006\001\002\003'; cat "$f"; } >"$seeds/analysis_fuzz/transformed_$n"
  if grep -q ';' "$f"; then
    { printf ';'; cat "$f"; } >"$seeds/table_reader_fuzz/semicolon_$n"
  fi
  for s in ';' ',' ' '; do
    { printf '%s' "$s"; tr '\t' "$s" <"$f"; } >"$seeds/table_reader_fuzz/sep$(printf '%d' "'$s")_$n"
  done
done < <(find tests/data examples -type f -size -64k \( -name '*.tab' -o -name '*.txt' \) -print0 2>/dev/null)
# A delimited input is its options byte followed by the text: detected choices, then each
# delimiter given with the drop-objects policy.
while IFS= read -r -d '' f; do
  n=$((n + 1))
  { printf '\000'; cat "$f"; } >"$seeds/delimited_reader_fuzz/detect_$n"
  { printf '\101'; cat "$f"; } >"$seeds/delimited_reader_fuzz/comma_$n"
  { printf '\102'; cat "$f"; } >"$seeds/delimited_reader_fuzz/semicolon_$n"
  { printf '\103'; cat "$f"; } >"$seeds/delimited_reader_fuzz/tab_$n"
done < <(find tests/data/delimited -type f -size -64k \( -name '*.csv' -o -name '*.tsv' \) -print0 2>/dev/null)
find tests/data -type f -name '*.ini' -exec cp {} "$seeds/ini_fuzz/" \; 2>/dev/null || true
cp fuzz/corpus/ini/* "$seeds/ini_fuzz/"
cp fuzz/corpus/batch_options/* "$seeds/batch_options_fuzz/"

# Any allocation near this size is a finding: no input of max_len bytes needs one.
declare -A max_len=([table_reader_fuzz]=16384 [delimited_reader_fuzz]=16384 [ini_fuzz]=8192 [batch_options_fuzz]=1024 [analysis_fuzz]=4096)
declare -A dict=([table_reader_fuzz]=fuzz/table.dict [delimited_reader_fuzz]=fuzz/delimited.dict [ini_fuzz]=fuzz/ini.dict [batch_options_fuzz]=fuzz/batch_options.dict [analysis_fuzz]=fuzz/table.dict)

status=0
mkdir -p "$dir/findings"
for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  mkdir -p "$corpus"
  log="$dir/$t.log"
  extra=()
  [ -f "${dict[$t]:-}" ] && extra+=("-dict=${dict[$t]}")
  if "$dir/$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -seed="$seed" \
       -max_len="${max_len[$t]:-4096}" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
       -artifact_prefix="$dir/findings/$t-" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz $t: ${seconds}s, $runs inputs, no finding"
  else
    echo "fuzz $t: FINDING (log $log)"
    grep -E 'ERROR|runtime error|invariant broken|SUMMARY|Test unit written' "$log" | head -20 || tail -40 "$log"
    status=1
  fi
done
exit $status
