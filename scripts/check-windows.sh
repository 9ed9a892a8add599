#!/usr/bin/env bash
# Syntax-checks every source and test file as Windows code with the mingw-w64 cross compiler
# (posix threads), so that code kept for Windows keeps compiling although no Windows machine
# builds it here. Each file gets its flags from the build's compile_commands.json (defines,
# include folders, warnings), plus the Windows defines; Debian's Qt 6 headers stand in for a
# Windows Qt, and cmake/windows/ supplies the few ActiveQt declarations the program uses.
# Prints the number of files checked; fails on any error or warning. Given file names, checks
# only those.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
CXX=x86_64-w64-mingw32-g++-posix

if ! command -v "$CXX" >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64
fi

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The libraries' headers without the rest of /usr/include, whose C library headers would
# shadow the Windows ones.
mkdir -p "$WORK/include"
for h in mupdf qpdf poppler leptonica unicode gtest gmock zip.h zipconf.h pugixml.hpp pugiconfig.hpp \
         jpeglib.h jconfig.h jmorecfg.h jerror.h png.h pngconf.h pnglibconf.h zlib.h zconf.h; do
  for d in /usr/include /usr/include/x86_64-linux-gnu; do
    if [ -e "$d/$h" ]; then ln -s "$d/$h" "$WORK/include/$h"; break; fi
  done
done

# One shell command per file: the build's flags, Linux-only ones dropped, Windows ones added.
python3 - "$ROOT" "$BUILD_DIR/compile_commands.json" "$CXX" "$WORK" "$@" >"$WORK/commands" <<'PY'
import json, os, shlex, sys

root, db, cxx, work = sys.argv[1:5]
only = {os.path.realpath(f) for f in sys.argv[5:]}
dropped = {"-fPIC", "-c"}
seen = set()
os.makedirs(os.path.join(work, "out"))
for entry in json.load(open(db)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] not in ("src", "tests", "bench") or path in seen:
        continue
    if only and path not in only:
        continue
    seen.add(path)
    args = entry.get("arguments") or shlex.split(entry["command"])
    flags, skip = [], False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a in dropped or a == entry["file"] or os.path.realpath(os.path.join(entry["directory"], a)) == path:
            continue
        if a == "-isystem" and "mkspecs" in args[i + 1]:
            skip = True
            continue
        flags.append(a)
    flags = (["-fsyntax-only", "-D_WIN32", "-DUNICODE", "-D_UNICODE",
              "-isystem", os.path.join(root, "cmake", "windows"),
              "-isystem", os.path.join(work, "include")] + flags)
    out = os.path.join(work, "out", "%03d.txt" % len(seen))
    print(shlex.join(["cd", entry["directory"]]) + " && " +
          shlex.join([cxx] + flags + [path]) + " >" + shlex.quote(out) + " 2>&1 || echo " +
          shlex.quote(rel + ": the compiler failed") + " >>" + shlex.quote(out))
PY

units=$(wc -l <"$WORK/commands")
if [ "$units" -eq 0 ]; then
  echo "check-windows: no files found in $BUILD_DIR/compile_commands.json" >&2
  exit 1
fi

tr '\n' '\0' <"$WORK/commands" | xargs -0 -P 2 -n 1 bash -c || true

cat "$WORK"/out/*.txt >"$WORK/output"
if [ -s "$WORK/output" ]; then
  cat "$WORK/output"
  echo "check-windows: $units files checked as Windows code; the compiler reported problems" >&2
  exit 1
fi
echo "check-windows: $units files checked as Windows code, no error or warning"
