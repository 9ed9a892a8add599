#!/usr/bin/env bash
# scripts/slurm/convert-array.sbatch on a real one-node Slurm started here: munged, slurmctld
# and slurmd on localhost, as root, with a private state folder, key and ports. A 4-task array
# converts a tree of 40 small files; every source must be converted exactly once, into the tree
# one unsharded run writes, and the shards' reports must add up to that run's counts. Then one
# task is killed in the middle of a scan (scancel --signal=KILL), submitted again on its own,
# and the same must hold. Every daemon started here is stopped, also when a check fails.
#
#   slurm_array_test.sh CLI DATA_DIR SBATCH_SCRIPT
# Exit 77 (skipped) where slurm-wlm or munge is missing or we are not root.
set -euo pipefail

cli="$(realpath "$1")" data="$(realpath "$2")" script="$(realpath "$3")"

. "$(dirname "$0")/one_node_slurm.sh"
missing="$(one_node_slurm_missing)"
if [ -n "$missing" ]; then
  echo "SKIPPED: $missing"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/lx-slurm-test.XXXXXX")"
fail() {
  echo "FAILED: $*" >&2
  one_node_slurm_logs "$work"
  exit 1
}
cleanup() {
  set +e
  stop_one_node_slurm
  rm -rf "$work"
}
trap cleanup EXIT
start_one_node_slurm "$work" 4 || fail "no Slurm"

# The tree: 18 TXT, 18 DOCX, a text PDF beside a DOCX of the same name (报告.txt, 报告(1).txt)
# and two one-page scans, in three folders.
in="$work/in"
mkdir -p "$in/一月" "$in/二月/下旬"
docx=(paragraphs rich tables numbering words notes)
for i in $(seq 0 17); do
  folder=("$in" "$in/一月" "$in/二月/下旬")
  printf '第 %d 份通知\n' "$i" >"${folder[i % 3]}/通知$i.txt"
  cp "$data/docx/${docx[i % 6]}.docx" "${folder[(i + 1) % 3]}/文件$i.docx"
done
cp "$data/docx/paragraphs.docx" "$in/一月/报告.docx"
cp "$data/pdf/three_pages.pdf" "$in/一月/报告.pdf"
cp "$data/ocr/zh_scan.pdf" "$in/二月/zh_scan.pdf"
cp "$data/ocr/tiny.pdf" "$in/tiny.pdf"
[ "$(find "$in" -type f | wc -l)" = 40 ] || fail "the tree does not hold 40 files"

args=(convert --to txt --keep-folders "$in")
"$cli" "${args[@]}" --jobs 1 --out "$work/reference" >"$work/reference.log" 2>/dev/null ||
  fail "the unsharded run failed: $(cat "$work/reference.log")"
expected_counts="$(tail -n 1 "$work/reference.log")"
[ "$expected_counts" = "完成：成功 22，跳过 18，失败 0" ] || fail "unsharded run: $expected_counts"

wait_for() {  # job: until none of its tasks is pending or running
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  fail "job $1 did not end"
}
task_states() { scontrol show job "$1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort | uniq -c | xargs; }
submit() {  # out-folder array-spec: the job's id
  sbatch --parsable --array="$2" --cpus-per-task=1 --chdir="$work" \
    --output="$1.logs/%a.out" --error="$1.logs/%a.err" \
    --export="ALL,LX_SHARDS=4,LX_OUT=$1,LX_REPORTS=$1.reports,LX_CLI=$cli" \
    "$script" "${args[@]}"
}
check() {  # out-folder: the tree of the unsharded run, and its counts from the reports
  diff -r "$work/reference" "$1" >"$work/diff.txt" || fail "$1 differs from one run: $(cat "$work/diff.txt")"
  local counts
  counts="$("$cli" summary "$1.reports"/shard-*.jsonl)" || fail "summary: $counts"
  [ "$counts" = "$expected_counts" ] || fail "summary: $counts, one run: $expected_counts"
  [ "$(ls "$1.reports" | wc -l)" = 4 ] || fail "not one report per shard: $(ls "$1.reports")"
  # Each source converted once: one "done" line for each of the 22, in all reports together.
  local done_sources
  done_sources="$(grep -h '"outcome":"done"' "$1.reports"/shard-*.jsonl |
    sed 's/.*"source":"\([^"]*\)".*/\1/' | sort)"
  [ "$(wc -l <<<"$done_sources")" = 22 ] || fail "done lines: $(wc -l <<<"$done_sources")"
  [ -z "$(uniq -d <<<"$done_sources")" ] || fail "converted twice: $(uniq -d <<<"$done_sources")"
}

# 1. The whole array.
out="$work/out1"
mkdir -p "$out.logs"
job="$(submit "$out" 0-3)"
wait_for "$job"
[ "$(task_states "$job")" = "4 COMPLETED" ] || fail "tasks: $(task_states "$job")"
check "$out"
echo "array of 4: every file once, the tree and counts of one run"

# 2. One task killed in the middle of the scan, then submitted again on its own. The scan
# takes about a second; a run that ends before it is caught is tried again.
killed=""
for attempt in 1 2 3; do
  out="$work/out2-$attempt"
  mkdir -p "$out.logs"
  job="$(submit "$out" 0-3)"
  for _ in $(seq 3000); do
    hit="$(grep -l 'zh_scan.pdf（OCR' "$out.logs"/*.err 2>/dev/null || true)"
    if [ -n "$hit" ]; then
      killed="$(basename "$hit" .err)"
      scancel --signal=KILL --batch "${job}_$killed"
      break
    fi
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.05
  done
  wait_for "$job"
  if [ -n "$killed" ] && [ ! -e "$out/二月/zh_scan.txt" ]; then break; fi
  killed=""
done
[ -n "$killed" ] || fail "the scan's task could not be caught in the middle of the scan"
state="$(scontrol show job "${job}_$killed" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')"
exit_code="$(scontrol show job "${job}_$killed" | sed -n "s/.* ExitCode=\([0-9:]*\).*/\1/p")"
echo "killed task: $state $exit_code"
[ "$state $exit_code" = "FAILED 0:9" ] || fail "killed task $killed: $state $exit_code"
job="$(submit "$out" "$killed")"
wait_for "$job"
[ "$(task_states "$job")" = "1 COMPLETED" ] || fail "task $killed again: $(task_states "$job")"
check "$out"
echo "task $killed killed in the scan and run again: every file once, the tree and counts of one run"
