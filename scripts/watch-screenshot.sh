#!/usr/bin/env bash
# The README's picture of --watch: the simulated board (alarms scenario, the
# example definition file) watched in a tmux terminal, the pane captured with
# its colours, turned into HTML by aha and photographed by headless chromium.
# Usage: scripts/watch-screenshot.sh OUT.png (after make build).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$(realpath -m "${1:?usage: $0 OUT.png}")"
work="$(mktemp -d)"
sock="$work/tmux.sock"
sim_pid=""
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/ini"
cp "$root/examples/ini/ventaro.yaml" "$work/ini/"
"$build/ventaro-sim" --tcp 127.0.0.1:15020 --scenario "$root/simulator/scenarios/alarms.json" \
  >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done

tmux -S "$sock" -f /dev/null new-session -d -s watch -x 150 -y 64 sh
tmux -S "$sock" send-keys -t watch "cd $work && $build/ventaro-host --tcp 127.0.0.1:15020 \
--watch --interval 1 --set 空调联动温度=26.5 --diag diag.txt 2>err.txt" Enter
for _ in $(seq 100); do
  tmux -S "$sock" capture-pane -p -t watch | grep -q "round 3: " && break
  sleep 0.1
done
tmux -S "$sock" capture-pane -p -e -t watch >"$work/pane.txt"

aha --black --title "ventaro-host --watch" <"$work/pane.txt" >"$work/pane.html"
# A monospace font with CJK glyphs at twice the width of Latin ones.
sed -i 's|<pre>|<pre style="font-family: \x27WenQuanYi Micro Hei Mono\x27, monospace; font-size: 14px; line-height: 1.25;">|' "$work/pane.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1400,1290 \
  --screenshot="$out" "file://$work/pane.html" >/dev/null 2>&1
echo "watch-screenshot: $out"
