#!/bin/sh
# Adds a folder of 20,000 documents (in 200 sub-folders) to the document list and compares the
# time the window is busy with a bare `find` listing of the same tree.
# Usage: bench/add_folder.sh [BUILD_DIR] [FILES]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
files=${2:-20000}
bench=$build/bench/add_folder_bench
[ -x "$bench" ] || { echo "missing $bench: cmake --build $build --target add_folder_bench" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
per=$((files / 200))
i=0
while [ $i -lt 200 ]; do
    mkdir -p "$work/d$i"
    (cd "$work/d$i" && seq 1 "$per" | sed 's/$/.pdf/' | xargs touch)
    i=$((i + 1))
done

start=$(date +%s%N)
find "$work" -type f -name '*.pdf' > /dev/null
find_ms=$(( ($(date +%s%N) - start) / 1000000 ))
set -- $("$bench" "$work")
echo "files added: $2"
echo "find:            ${find_ms} ms"
echo "add to the list: $1 ms"
awk -v a="$1" -v f="$find_ms" 'BEGIN { printf "ratio add/find: %.1f\n", (f > 0 ? a / f : 0) }'
