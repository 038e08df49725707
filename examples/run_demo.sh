#!/usr/bin/env bash
# Runs the plug-in in the host program on the sample drawing: the module is
# loaded, its menu shown, a few of its commands run, and it is unloaded at exit.
# Fails when the host program or the module is missing or the run fails.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/cadhost" ] || [ ! -f "$bin/KX_RodozAzad2025.arx" ]; then
  {
    echo "demo: the host program ($bin/cadhost) or the module ($bin/KX_RodozAzad2025.arx) is missing; built so far in $bin:"
    ls -1 "$bin" 2>/dev/null | sed 's/^/  /' || true
  } >&2
  exit 1
fi
sandbox="$build/demo-sandbox"
transcript="$build/demo-transcript.txt"
mkdir -p "$sandbox"
# Drive M holds the module, drive E the sample drawing and the scripts.
status=0
"$bin/cadhost" --root "$sandbox" --drive "M=$bin" --drive "E=$here" --load 'M:\KX_RodozAzad2025.arx' \
  --script "$here/demo.script" --ui "$here/demo.ui" --log "$transcript" 'E:\sample.dxf' || status=$?
if [ -f "$transcript" ]; then cat "$transcript"; fi
if [ "$status" -ne 0 ]; then
  echo "demo: the host program failed (exit status $status); transcript in $transcript" >&2
  exit "$status"
fi
echo "demo: transcript in $transcript, outputs under $sandbox"
