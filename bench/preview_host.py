"""A row preview weighed against the plot of the same sheet, in the host program with the module:
each drawing is written here as DXF and run through cadhost, each run in a process of its own:
command 2 (the batch by geometry) whose dialog is cancelled (the frame search alone), the same
with a preview of its first row (the 800-pixel picture the preview engine draws, left with Enter)
and the same with OK (the sheet plotted to PDF); and a "-plot" of the frame's window to PNG.
What the preview costs is its run less the search; it must stay within what the PDF costs.

The drawings: one A3 frame over a fan-out of 1000 x 100 references of a 200-vertex zigzag
(the block scaled 0.14 into the frame), and one A3 frame over a block of 20,000 short lines
turned 100 x 100 times (100 turned references of 100 turned references of it).

Prints the wall time, the peak resident memory and the lines the host said about what it left out.

usage: preview_host.py [--build build/rel] [--limit 300] [--only NAME ...] [--work DIR]
The build folder must hold bin/cadhost and bin/KX_RodozAzad2025.arx.
Not part of make test.
"""

import argparse
import os
import tempfile

from hostile_host import RUNS, block, drawing, g, insert, rectangle, run, zigzag_blocks


def zigzag_frame():
    """One A3 frame over a fan-out of 1000 x 100 references of a 200-vertex zigzag."""
    fan = "".join(insert("ROW", 0, i * 2) for i in range(1000))
    frame = rectangle(0, 0, 420, 297) + insert("FAN", 100, 5) + g(41, 0.14) + g(42, 0.14)
    return drawing(zigzag_blocks() + block("FAN", fan), frame)


def turned_lines():
    """One A3 frame over 100 turned references of a block of 100 turned references of a block of
    20,000 lines 0.5 long (200 million lines, each far under a pixel of the preview)."""
    lines = "".join(g(0, "LINE") + g(10, i % 200) + g(20, i // 200) + g(11, i % 200 + 0.5) + g(21, i // 200 + 0.3)
                    for i in range(20000))
    mid = "".join(insert("LINES", 250 * (i % 10), 250 * (i // 10)) + g(50, 3.7 * i) for i in range(100))
    outer = "".join(insert("MID", 20 + 28 * (i % 10), 10 + 28 * (i // 10)) + g(41, 0.011) + g(42, 0.011)
                    + g(50, 1.9 * i) for i in range(100))
    return drawing(block("LINES", lines) + block("MID", mid), rectangle(0, 0, 420, 297) + outer)


DRAWINGS = {
    "zigzag_frame": (zigzag_frame, (0, 0, 420, 297)),
    "turned_lines": (turned_lines, (0, 0, 420, 297)),
}

SEARCH = "ZOOM\nE\nKX_RodozAzad_2\n\n"
RUNS.update({
    "search": (SEARCH, "choose 0\ndialog 712\nclick 2\nend\n"),
    "preview": (SEARCH + "\n", "choose 0\ndialog 712\ncell 1164 0 1\nclick 2\nend\n"),
    "pdf": (SEARCH, "choose 0\ndialog 712\nclick 1\nend\n"),
})


def png_window(x0, y0, x1, y1):
    return ("-plot\nYes\nModel\nPublishToWeb PNG.pc3\nUXGA_(1600.00_x_1200.00_Pixels)\nPixels\nLandscape\nNo\n"
            "Window\n%g,%g\n%g,%g\nFit\nCenter\nNo\n.\nYes\nAs\nC:\\out.png\nNo\nYes\n" % (x0, y0, x1, y1), "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/rel")
    ap.add_argument("--limit", type=int, default=300)
    ap.add_argument("--only", nargs="*", default=list(DRAWINGS))
    ap.add_argument("--work")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="preview_host_")
    for name in a.only:
        make, window = DRAWINGS[name]
        with open(os.path.join(work, name + ".dxf"), "w") as f:
            f.write(make())
        RUNS["png"] = png_window(*window)
        for how in ("search", "preview", "pdf", "png"):
            run(a.build, work, name, how, a.limit)


if __name__ == "__main__":
    main()
