#!/usr/bin/env bash
# Runs the plug-in in the host program on the sample drawing: the module is
# loaded, its menu shown, a few of its commands run, and it is unloaded at exit.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/cadhost" ] || [ ! -f "$bin/KX_RodozAzad2025.arx" ]; then
  echo "demo: the host program or the module is not built yet; built so far in $bin:"
  ls -1 "$bin" 2>/dev/null | sed 's/^/  /' || true
  exit 0
fi
sandbox="$build/demo-sandbox"
mkdir -p "$sandbox"
# Drive M holds the module, drive E the sample drawing and the scripts.
"$bin/cadhost" --root "$sandbox" --drive "M=$bin" --drive "E=$here" --load 'M:\KX_RodozAzad2025.arx' \
  --script "$here/demo.script" --ui "$here/demo.ui" --log "$build/demo-transcript.txt" 'E:\sample.dxf'
cat "$build/demo-transcript.txt"
echo "demo: transcript in $build/demo-transcript.txt, outputs under $sandbox"
