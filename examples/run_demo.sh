#!/usr/bin/env bash
# The main job end to end: the host program opens a copy of the demo drawing
# (six rectangles, five of them frames: polylines, a frame block, loose
# lines, a title block), loads the plug-in and runs the batch to files by
# geometry as a user would: command 2, Enter for the model/layout walk,
# "模型空间" in the chooser, "合并PDF" ticked in the batch dialog, OK, and the
# merged file's name in the save dialog. It prints the transcript, then every
# PDF written beside the drawing with its pages and page sizes.
# Fails when the host program or the module is missing, the run fails, or no
# PDF was written.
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
drawings="$build/demo-drawings"
transcript="$build/demo-transcript.txt"
# A fresh copy of the drawing each time, so that earlier outputs do not mix in.
rm -rf "$drawings" "$transcript"
mkdir -p "$sandbox" "$drawings"
cp "$here/demo.dxf" "$drawings/demo.dxf"
# Drive M holds the module and the merge programs, drive D the drawing.
status=0
"$bin/cadhost" --root "$sandbox" --drive "M=$bin" --drive "D=$drawings" --load 'M:\KX_RodozAzad2025.arx' \
  --script "$here/demo.script" --ui "$here/demo.ui" --log "$transcript" 'D:\demo.dxf' || status=$?
if [ -f "$transcript" ]; then cat "$transcript"; fi
if [ "$status" -ne 0 ]; then
  echo "demo: the host program failed (exit status $status); transcript in $transcript" >&2
  exit "$status"
fi
echo
echo "demo: PDF files written under $drawings:"
found=0
while IFS= read -r -d '' pdf; do
  found=1
  echo "  ${pdf#"$drawings"/}"
  if command -v pdfinfo >/dev/null 2>&1; then
    pdfinfo -f 1 -l 1000 "$pdf" | awk '/^Pages:/ {print "    pages: " $2} /^Page +[0-9]+ size:/ {sub(/^Page +/, ""); print "    page " $0}'
  fi
done < <(find "$drawings" -iname '*.pdf' -print0 | sort -z)
if [ "$found" -eq 0 ]; then
  echo "demo: no PDF file was written; transcript in $transcript" >&2
  exit 1
fi
echo "demo: transcript in $transcript"
