#!/usr/bin/env bash
# Runs the main job end to end on the sample drawing, as far as the build has it.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$bin/cadhost" ]; then
  echo "demo: the host program is not built yet; built so far in $bin:"
  ls -1 "$bin" 2>/dev/null | sed 's/^/  /' || true
  exit 0
fi
sandbox="$build/demo-sandbox"
mkdir -p "$sandbox"
"$bin/cadhost" --root "$sandbox" --script "$here/demo.script" --ui "$here/demo.ui" \
  --log "$build/demo-transcript.txt" "$here/sample.dxf"
echo "demo: transcript in $build/demo-transcript.txt, outputs under $sandbox"
