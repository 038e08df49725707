#!/usr/bin/env bash
# The main job end to end, installed as a user installs it: the installer of the
# package (SetUp.EXE) runs in a fresh sandbox with release 2025 ticked and the
# folder "C:\Korvix"; then the host program starts without being told which
# module to load, so it loads the installed module from the registry, opens a
# copy of the demo drawing (six rectangles, five of them frames: polylines, a
# frame block, loose lines, a title block) and runs the batch to files by
# geometry as a user would: command 2, Enter for the model/layout walk,
# "当前模型" in the chooser, "合并PDF" ticked in the batch dialog, OK, and the
# merged file's name in the save dialog. It prints both transcripts, then every
# PDF written beside the drawing with its pages and page sizes.
# Fails when the host program or the package is missing, a run fails, or no
# PDF was written.
set -euo pipefail
build=${1:-build/release}
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
package="$build/package"
if [ ! -x "$bin/cadhost" ] || [ ! -x "$package/SetUp.EXE" ] || [ ! -f "$package/Data/KX_RodozAzad2025.ARX" ]; then
  {
    echo "demo: the host program ($bin/cadhost) or the install package ($package) is missing; built so far in $bin:"
    ls -1 "$bin" 2>/dev/null | sed 's/^/  /' || true
  } >&2
  exit 1
fi
sandbox="$build/demo-sandbox"
drawings="$build/demo-drawings"
setup_transcript="$build/demo-setup-transcript.txt"
transcript="$build/demo-transcript.txt"
# A fresh sandbox and a fresh copy of the drawing each time, so that nothing of
# an earlier run mixes in.
rm -rf "$sandbox" "$drawings" "$setup_transcript" "$transcript"
mkdir -p "$sandbox" "$drawings"
cp "$here/demo.dxf" "$drawings/demo.dxf"

# Drive E holds the install package; SetUp finds its Data folder beside itself.
status=0
"$package/SetUp.EXE" --root "$sandbox" --drive "E=$package" --ui "$here/setup.ui" --log "$setup_transcript" ||
  status=$?
if [ -f "$setup_transcript" ]; then cat "$setup_transcript"; fi
if [ "$status" -ne 0 ]; then
  echo "demo: the installer failed (exit status $status); transcript in $setup_transcript" >&2
  exit "$status"
fi
echo

# Drive D holds the drawing; the module comes from the registry the installer wrote.
status=0
"$bin/cadhost" --root "$sandbox" --drive "D=$drawings" \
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
echo "demo: transcripts in $setup_transcript and $transcript"
