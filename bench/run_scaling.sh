#!/usr/bin/env bash
# Times the whole `tamix-batch cluster` process (reading, resemblance, agglomeration, report) on
# generated tables of n objects by 50 descriptors, squared Euclidic distances, every strategy,
# and records its peak memory (/usr/bin/time -v; MB are 10^6 bytes). Then compares it at one
# size with scipy's pdist plus fastcluster's linkage of the same values, side by side with
# hyperfine, and runs the largest size on two processors (taskset -c 0,1).
#
# usage: bench/run_scaling.sh [OUTDIR]   (default BUILD/scaling; tables and results go there)
#   TAMIX_BUILD_DIR  build directory holding src/batch/tamix-batch (default build)
#   SIZES            object counts (default "1000 2000 5000 10000 20000 32767")
#   COMPARE_N        size of the side-by-side comparison (default 10000)
#   TWO_CORE_N       size of the two-processor run (default 32767; empty to skip)
#   PINNED_METHODS   strategies compared again with both sides pinned to one processor
#                    (taskset -c 0) at COMPARE_N (default "Si Av Wa"; empty to skip)
#   RUNS             hyperfine runs per command (default 5)
#   SCALING_RUNS     runs per size and strategy; the table shows the median (default 3)
#   PCA_SHAPE        "OBJECTS DESCRIPTORS" of a tamix-batch pca run (default "10000 1000"; empty
#                    to skip)
# Needs: python3 with Debian's python3-scipy and python3-fastcluster, hyperfine, GNU time;
# scripts/install-deps.sh --bench installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TAMIX_BUILD_DIR:-build}"
out="${1:-$build/scaling}"
batch="$build/src/batch/tamix-batch"
sizes="${SIZES:-1000 2000 5000 10000 20000 32767}"
compare_n="${COMPARE_N-10000}"
two_core_n="${TWO_CORE_N-32767}"
runs="${RUNS:-5}"
scaling_runs="${SCALING_RUNS:-3}"
pca_shape="${PCA_SHAPE-10000 1000}"
pinned_methods="${PINNED_METHODS-Si Av Wa}"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
[ -x "$batch" ] || { echo "no $batch: build first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"

methods=(Si Co Av Aw Ce Me Wa Fl)
declare -A scipy_method=([Si]=single [Co]=complete [Av]=average [Aw]=weighted [Ce]=centroid [Me]=median [Wa]=ward)

table() {  # n [m] -> path without extension
    local m="${2:-50}"
    local base="$out/table${1}x$m"
    [ -f "$base.tab" ] || "$python" bench/make_table.py "$1" "$m" "$base"
    echo "$base"
}

# seconds and peak MB of one process, as "S MB"
measureOnce() {
    local log
    log=$(mktemp)
    /usr/bin/time -v "$@" >/dev/null 2>"$log"
    local wall kb
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    rm -f "$log"
    awk -v w="$wall" -v kb="$kb" 'BEGIN { n = split(w, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i];
                                          printf "%.2f %.0f\n", s, kb * 1.024 / 1000 }'
}

# the median seconds and the largest peak MB of SCALING_RUNS runs
measure() {
    for _ in $(seq "$scaling_runs"); do measureOnce "$@"; done |
        sort -n | awk '{ s[NR] = $1; if ($2 > mb) mb = $2 } END { printf "%s %s\n", s[int((NR + 1) / 2)], mb }'
}

# hyperfine side by side of "tamix-batch cluster" and the peer, both behind the prefix given
# (empty or "taskset -c 0"), and the row "| m | ours | theirs | ratio |"
compareOne() {
    local m=$1 sm=$2 prefix=$3 tag=$4 base=$5
    hyperfine --runs "$runs" --warmup 1 --export-json "$out/hyperfine_$tag$m.json" \
        -n "tamix $m" "$prefix $batch cluster $base.tab --method $m -o /dev/null" \
        -n "scipy+fastcluster $sm" "$prefix $python bench/scipy_cluster.py $base.npy $sm" >"$out/hyperfine_$tag$m.txt"
    local ours theirs ratio
    ours=$("$python" -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print('%.3f' % r[0]['median'])" "$out/hyperfine_$tag$m.json")
    # the peer's own pdist + linkage time, without python start-up and reading (median)
    theirs=$(for _ in $(seq "$runs"); do $prefix "$python" bench/scipy_cluster.py "$base.npy" "$sm"; done |
             awk '{ print $8 }' | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }')
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    echo "| $m | $ours | $theirs | $ratio |"
}

scaling="$out/scaling.md"
{
    echo "| n | strategy | seconds | peak MB |"
    echo "| ---: | --- | ---: | ---: |"
} >"$scaling"
for n in $sizes; do
    base=$(table "$n")
    for m in "${methods[@]}"; do
        read -r s mb < <(measure "$batch" cluster "$base.tab" --method "$m" -o /dev/null)
        echo "| $n | $m | $s | $mb |" | tee -a "$scaling"
    done
done

if [ -n "$compare_n" ]; then
    base=$(table "$compare_n")
    compare="$out/compare.md"
    {
        echo "| strategy | tamix-batch cluster, whole process (s) | pdist + linkage, reading excluded (s) | ratio |"
        echo "| --- | ---: | ---: | ---: |"
    } >"$compare"
    for m in "${methods[@]}"; do
        sm=${scipy_method[$m]:-}
        [ -n "$sm" ] || continue  # fastcluster has no flexible strategy
        compareOne "$m" "$sm" "" "" "$base" | tee -a "$compare"
    done
fi

if [ -n "$compare_n" ] && [ -n "$pinned_methods" ]; then
    base=$(table "$compare_n")
    pinned="$out/compare_pinned.md"
    {
        echo "| strategy | tamix-batch cluster on one processor (s) | pdist + linkage on one processor (s) | ratio |"
        echo "| --- | ---: | ---: | ---: |"
    } >"$pinned"
    for m in $pinned_methods; do
        compareOne "$m" "${scipy_method[$m]}" "taskset -c 0" pinned_ "$base" | tee -a "$pinned"
    done
fi

if [ -n "$two_core_n" ]; then
    base=$(table "$two_core_n")
    twocore="$out/two_cores.md"
    {
        echo "| n | strategy | seconds on taskset -c 0,1 | peak MB |"
        echo "| ---: | --- | ---: | ---: |"
    } >"$twocore"
    for m in "${methods[@]}"; do
        read -r s mb < <(measureOnce taskset -c 0,1 "$batch" cluster "$base.tab" --method "$m" -o /dev/null)
        echo "| $two_core_n | $m | $s | $mb |" | tee -a "$twocore"
    done
fi

if [ -n "$pca_shape" ]; then
    read -r objects descriptors <<<"$pca_shape"
    base=$(table "$objects" "$descriptors")
    read -r s mb < <(measureOnce "$batch" pca "$base.tab" -o /dev/null)
    {
        echo "| objects | descriptors | tamix-batch pca, whole process (s) | peak MB |"
        echo "| ---: | ---: | ---: | ---: |"
        echo "| $objects | $descriptors | $s | $mb |"
    } | tee "$out/pca.md"
fi
