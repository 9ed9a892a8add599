#!/usr/bin/env bash
# Takes a screenshot of each tab of the window under Xvfb (needs xvfb, xdotool, imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1000x900x24" bash -c '
  ./build/src/lanxu-docconv & pid=$!
  for i in $(seq 50); do
    wid=$(xdotool search --name "岚序文档格式互转工具" 2>/dev/null | head -n1) && [ -n "$wid" ] && break
    sleep 0.2
  done
  sleep 1
  import -window "$wid" "'"$out"'/document-tab.png"
  # The second tab sits right of the first one, near the top-left corner of the window.
  xdotool mousemove --window "$wid" 120 24 click 1
  sleep 0.5
  import -window "$wid" "'"$out"'/image-tab.png"
  kill $pid
'
echo "screenshots in $out"
