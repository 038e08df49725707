#!/usr/bin/env bash
# The main job end to end, installed as a user installs it: the installer of the
# package (SetUp.EXE) runs in a fresh sandbox with release 2025 ticked and the
# folder "C:\Korvix"; then the host program starts without being told which
# module to load, so it loads the installed module from the registry, and opens
# a copy of the example drawing: four sheets of a housing project, each a frame
# block with a title block (drawing number, title, revision, date, project).
# There, as a user would: command 3 imports the office's frame library
# (examples/demo.tk) into the plug-in; ZOOM Extents; command 4, the batch by
# frame definition, finds the four frames, names each file from its title
# block ("建施-01_一层平面图", ...), exports the file list to the spreadsheet
# ("文件清单导出至Excel") and plots one PDF per frame; command 4 again merges
# them into one PDF with a bookmark per sheet. It prints what the installer's
# dialog ended with and the host's transcript from the first command on (both
# transcripts stay whole in the build folder), the rows of the exported file
# list, and every PDF written with its pages.
# Fails when the host program or the package is missing, a run fails, or no
# PDF or file list was written.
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
cp "$here/demo.dxf" "$here/demo.tk" "$drawings/"

# Drive E holds the install package; SetUp finds its Data folder beside itself.
status=0
"$package/SetUp.EXE" --root "$sandbox" --drive "E=$package" --ui "$here/setup.ui" --log "$setup_transcript" ||
  status=$?
if [ "$status" -ne 0 ]; then
  if [ -f "$setup_transcript" ]; then cat "$setup_transcript"; fi
  echo "demo: the installer failed (exit status $status); transcript in $setup_transcript" >&2
  exit "$status"
fi
# The installer's dialog as it ended: the release ticked, the folder, the last word.
echo "demo: the installer (SetUp.EXE, examples/setup.ui):"
awk '/^dialog |^  [0-9]+ check .* checked|^  1000 edit|^  1023 static/ {sub(/^ */, "  "); print}' "$setup_transcript"
echo

# Drive D holds the drawing; the module comes from the registry the installer wrote.
status=0
"$bin/cadhost" --root "$sandbox" --drive "D=$drawings" \
  --script "$here/demo.script" --ui "$here/demo.ui" --log "$transcript" 'D:\demo.dxf' || status=$?
if [ "$status" -ne 0 ]; then
  if [ -f "$transcript" ]; then cat "$transcript"; fi
  echo "demo: the host program failed (exit status $status); transcript in $transcript" >&2
  exit "$status"
fi
# The job as the host's transcript has it, from the first command on (the menu bar before it
# and the controls of the dialog's dump are in the transcript file; the rows of its list are
# shown here).
echo "demo: the host program (examples/demo.script, examples/demo.ui):"
awk '/^Command:/ {on = 1} on && !/^  -?[0-9]+ / || /^  1164 list/' "$transcript" | sed 's/^/  /'
echo
# The file list the spreadsheet export left in the user's Documents folder.
documents="$sandbox/C/Users/user/Documents"
book=$(find "$documents" -iname '*.xlsx' 2>/dev/null | sort | head -n 1)
if [ -z "$book" ]; then
  echo "demo: the file list was not exported; transcript in $transcript" >&2
  exit 1
fi
echo "demo: the file list ${book#"$sandbox"/}:"
if /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
  /usr/bin/python3 - "$book" <<'PY'
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print("  sheet " + sheet.title)
for row in sheet.iter_rows(values_only=True):
    cells = ["" if v is None else ("%02d" % v if isinstance(v, (int, float)) else str(v)) for v in row]
    if any(cells):
        print("  | " + " | ".join(cells) + " |")
PY
else
  echo "  (python3-openpyxl is not installed: open the workbook to see its rows)"
fi
echo
echo "demo: PDF files written under $drawings (pages in mm):"
found=0
while IFS= read -r -d '' pdf; do
  found=1
  line="  ${pdf#"$drawings"/}"
  if command -v pdfinfo >/dev/null 2>&1; then
    line+=": "$(pdfinfo -f 1 -l 1000 "$pdf" |
      awk '/^Page +[0-9]+ size:/ {n++; s = s (n > 1 ? ", " : "") sprintf("%.0f x %.0f", $4 * 25.4 / 72, $6 * 25.4 / 72)}
           END {print n " page" (n == 1 ? "" : "s") " (" s ")"}')
  fi
  echo "$line"
  if command -v qpdf >/dev/null 2>&1; then
    marks=$(qpdf --json --json-key=outlines "$pdf" 2>/dev/null | sed -n 's/^ *"title": "\(.*\)",*$/\1/p' | paste -sd, - | sed 's/,/, /g')
    if [ -n "$marks" ]; then echo "    bookmarks: $marks"; fi
  fi
done < <(find "$drawings" -iname '*.pdf' -print0 | sort -z)
if [ "$found" -eq 0 ]; then
  echo "demo: no PDF file was written; transcript in $transcript" >&2
  exit 1
fi
echo "demo: transcripts in $setup_transcript and $transcript"
