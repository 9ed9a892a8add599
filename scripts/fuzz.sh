#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in ./build-fuzz and runs each for SECONDS
# (default 20), seeded from tests/data. Exits non-zero when any target finds a crash, a leak,
# undefined behaviour, a timeout or an out-of-memory input; the input is kept under
# build-fuzz/findings/<target>/.
#   FUZZ_JOBS=N    targets run N at a time (default 1)
#   FUZZ_NICE=N    niceness of the runs (default 0)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-20}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
TARGETS=(dnd_payload_fuzz text_decoding_fuzz docx_reader_fuzz pdf_text_fuzz image_header_fuzz)

if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DLX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLX_BUILD_TESTS=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target "${TARGETS[@]}"

# Seeds: the fixtures of the tests, by kind, plus a few drop payloads.
seed_dir="$BUILD_DIR/seeds"
rm -rf "$seed_dir"
mkdir -p "$seed_dir"/{dnd_payload_fuzz,text_decoding_fuzz,docx_reader_fuzz,pdf_text_fuzz,image_header_fuzz}
find tests/data -name '*.pdf' -exec cp {} "$seed_dir/pdf_text_fuzz/" \;
find tests/data -name '*.docx' -exec cp {} "$seed_dir/docx_reader_fuzz/" \;
find tests/data/ocr \( -name '*.jpg' -o -name '*.png' -o -name '*.webp' \) -size -64k \
  -exec cp {} "$seed_dir/image_header_fuzz/" \;
find tests/data \( -name '*.md' -o -name '*.sh' -o -name '*.fodt' \) -size -64k \
  -exec cp {} "$seed_dir/text_decoding_fuzz/" \;
# The body XML of the seed documents, for the reader's XML path.
if command -v unzip >/dev/null; then
  for f in "$seed_dir"/docx_reader_fuzz/*.docx; do
    unzip -p "$f" word/document.xml > "$f.xml" 2>/dev/null || rm -f "$f.xml"
  done
fi
printf '{/home/user/a b.pdf} /tmp/c.docx' > "$seed_dir/dnd_payload_fuzz/tcl"
printf 'file:///tmp/%%E6%%8A%%A5%%E5%%91%%8A.pdf\r\n# comment\r\nfile:///tmp/b.txt\r\n' \
  > "$seed_dir/dnd_payload_fuzz/uris"
printf '"C:\\\\报告 1.docx" {D:/x/y z.pdf} \\{odd\\}' > "$seed_dir/dnd_payload_fuzz/mixed"

run_one() {
  local target=$1 corpus="$BUILD_DIR/corpus/$1" findings="$BUILD_DIR/findings/$1"
  mkdir -p "$corpus" "$findings"
  # Leaks inside system libraries (fontconfig's configuration, kept until exit) are theirs.
  LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    nice -n "${FUZZ_NICE:-0}" "$BUILD_DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" \
    -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$seed_dir/$target" > "$BUILD_DIR/$target.log" 2>&1
}

failed=()
pids=()
names=()
for t in "${TARGETS[@]}"; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ "${#pids[@]}" -ge "${FUZZ_JOBS:-1}" ]; then
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}" || failed+=("${names[$i]}")
    done
    pids=()
    names=()
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done

for t in "${TARGETS[@]}"; do
  # A target that stops on a finding prints its statistics more than once: the last counts.
  runs=$(awk '/^stat::number_of_executed_units/ { n = $2 } END { print (n == "" ? "?" : n) }' "$BUILD_DIR/$t.log")
  echo "$t: $runs runs in ${SECONDS_PER_TARGET} s"
done
for t in "${failed[@]}"; do
  echo "FINDING in $t (log: $BUILD_DIR/$t.log, inputs: $BUILD_DIR/findings/$t/)" >&2
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$BUILD_DIR/$t.log" | head -5 >&2 || true
done
echo "fuzz: $(( ${#TARGETS[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
[ "${#failed[@]}" -eq 0 ]
