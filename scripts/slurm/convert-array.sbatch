#!/usr/bin/env bash
# One shard of one batch per task of a Slurm job array, all into one shared output folder.
#
#   sbatch --array=0-15 --cpus-per-task=4 \
#     --export=ALL,LX_SHARDS=16,LX_OUT=/shared/out,LX_REPORTS=/shared/reports \
#     scripts/slurm/convert-array.sbatch convert --to txt --keep-folders /shared/scans
#
# Task K runs `lanxu-docconv-cli COMMAND --shard K/LX_SHARDS --skip-done` with as many
# recognitions at once as it has CPUs, and appends one JSON line per file to
# LX_REPORTS/shard-K.jsonl. A task run again (sbatch --array=K ... with the same arguments)
# skips what its earlier run finished. When all are done:
#   lanxu-docconv-cli summary /shared/reports/shard-*.jsonl
# See docs/scaling.md.
#SBATCH --job-name=lanxu-docconv
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail

die() { echo "convert-array.sbatch: $*" >&2; exit 2; }
[ $# -ge 2 ] || die "usage: sbatch --array=0-(N-1) --export=ALL,LX_SHARDS=N,LX_OUT=DIR[,LX_REPORTS=DIR] $0 convert|ocr OPTIONS... PATH..."
[ -n "${SLURM_ARRAY_TASK_ID:-}" ] || die "not a task of a job array (sbatch --array=...)"
# The number of shards is the whole array's, given once: a task submitted again on its own
# sees an array of one.
[ -n "${LX_SHARDS:-}" ] || die "set LX_SHARDS to the number of shards of the whole batch"
[ -n "${LX_OUT:-}" ] || die "set LX_OUT to the shared output folder"
reports="${LX_REPORTS:-$LX_OUT.reports}"
mkdir -p "$reports"

command="$1"
shift
exec "${LX_CLI:-lanxu-docconv-cli}" "$command" \
  --shard "$SLURM_ARRAY_TASK_ID/$LX_SHARDS" --skip-done \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --out "$LX_OUT" --report "$reports/shard-$SLURM_ARRAY_TASK_ID.jsonl" \
  "$@"
