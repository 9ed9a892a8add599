#!/usr/bin/env bash
# Scaling across array tasks: one set of 200 scanned pages (200 one-page PDFs, those of
# bench/scan_pages.sh) converted to TXT through scripts/slurm/convert-array.sbatch on a
# private one-node Slurm (tests/slurm/one_node_slurm.sh), as 1, 2 and 4 array tasks of one
# core each (--cpus-per-task=1, so --jobs 1). Prints each run's wall time from submission to
# the last task's end, the files each task got, and the scaling ratio T1 / (N x TN) against
# linear (goal >= 0.9); the ratio on the largest part shows what the hash partition's uneven
# parts cost on so small a set. Needs root, slurm-wlm and munge, ImageMagick and qpdf.
# Usage: bench/scaling.sh [build-dir]   (PAGES may be set in the environment)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
pages=${PAGES:-200}
export OMP_THREAD_LIMIT=1

cmake --build "$build" --target lanxu-docconv-cli >/dev/null
cli="$(realpath "$build/src/cli/lanxu-docconv-cli")"
. "$root/tests/slurm/one_node_slurm.sh"
missing="$(one_node_slurm_missing)"
if [ -n "$missing" ]; then echo "bench/scaling.sh: $missing" >&2; exit 2; fi
work=$(mktemp -d)
trap 'stop_one_node_slurm; rm -rf "$work"' EXIT
start_one_node_slurm "$work/slurm" 4

source "$root/bench/scan_pages.sh"
make_scanned_pdf "$work/all.pdf" "$pages"
mkdir -p "$work/scans"
qpdf --split-pages "$work/all.pdf" "$work/scans/scan-%d.pdf"
echo "$(ls "$work/scans" | wc -l) one-page scans, $(nproc --all) cores here, load $(cut -d" " -f1-3 /proc/loadavg)"

now() { date +%s.%N; }
declare -A seconds
for n in 1 2 4; do
  out="$work/out$n"
  mkdir -p "$out.logs"
  start=$(now)
  job=$(sbatch --parsable --array=0-$((n - 1)) --cpus-per-task=1 --chdir="$work" \
    --output="$out.logs/%a.out" --error=/dev/null \
    --export="ALL,LX_SHARDS=$n,LX_OUT=$out,LX_REPORTS=$out.reports,LX_CLI=$cli" \
    "$root/scripts/slurm/convert-array.sbatch" convert --to txt "$work/scans")
  while [ -n "$(squeue -h -j "$job")" ]; do sleep 0.2; done
  seconds[$n]=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
  parts=""
  largest=0
  for ((k = 0; k < n; k++)); do
    c=$(wc -l <"$out.reports/shard-$k.jsonl")
    parts="$parts $c"
    [ "$c" -gt "$largest" ] && largest=$c
  done
  ratio=$(awk -v t1="${seconds[1]}" -v tn="${seconds[$n]}" -v n="$n" 'BEGIN { print t1 / (n * tn) }')
  balanced=$(awk -v t1="${seconds[1]}" -v tn="${seconds[$n]}" -v l="$largest" -v p="$pages" \
    'BEGIN { print t1 * l / (p * tn) }')
  printf '%d task(s): %6.1f s  files per task:%s  %s  scaling %.3f of linear (%.3f on the largest part)\n' \
    "$n" "${seconds[$n]}" "$parts" "$("$cli" summary "$out.reports"/shard-*.jsonl)" "$ratio" "$balanced"
done
