"""Small drawings made to cost much, in the host program with the module: each drawing is
written here as DXF and run through cadhost four ways, each in a process of its own: a
"-plot" of the extents to PDF, ZOOM Extents, command 2 (the batch by geometry: its frame
search, then OK, which plots what it found) and command 17 (the outer rectangle of
everything). Prints the wall time, the peak resident memory and the lines the host said
about what it left out or refused. Each run is stopped after --limit seconds.

With --real, large drawings made like real ones instead, each plotted the way a user plots it
(by extents on A0, or through a window on A3): a plan held in one block turned 30 degrees, a
model space of 1.5 million entities with a title block after them, 10^6 entities whose texts
lie among the lines (in model space, and in one block turned 30 degrees), an auditorium of turned
seats, a window over a corner of a large block, a site hatch of 10 km seen through a detail
window at 1:1, three A3 frames on a 2 km hatch by command 2, a block of bulges scaled in x
and y only, the 10^6 entities with a 64 x 64 logo among them, and 1,000 references of a block
clipped by a 10,000-vertex circle (sharing its ring, and each turned its own way) or star. Each
must plot whole: no line says something was left out.

With --costly, small drawings whose work a bound must count where it is done: a window over
a fan-out of boxes that meet it, a long text under many turns (by extents and through a small
window), outlined texts, a file of objects that draw nothing, a fan-out of zigzags on A0, a
nesting whose measuring runs out, a degenerate circle beside a rectangle, colour codes before
each character of a text, a text of the older form with 10,000 linked columns, command 2 over
five frames of zigzag fan-outs, a 100 x 100 array clipped by a polygon of 1,000, 10,000 and
50,000 points (to PDF), and a layout viewport clipped by a star of 1,000 points (to DWF) and of
10,000 (to PNG) over 180,000 lines, the 1,000-point star over 90,000 pairs of a red and a blue
line (to the printer's PostScript file, PDF, DWF and PNG), dotted and dashed lines of 6,000 km
through a window of 100 (to PDF, PNG and DWF), a 10 x 10 square (outline, fill, text) under a block
clip of a 30,000-point star (to DWF, PLT and PDF), and 50 and 1,000 references turned each its own
way (or all alike) of a block holding the square under a clip of a 10,000-point star (to DWF).
Each must end within seconds, saying what it cut.

With --open, each real or costly drawing is also opened alone (an empty script), the measure
its plot is weighed against.

usage: hostile_host.py [--build build/bench] [--limit 60] [--only NAME ...] [--work DIR] [--real|--costly] [--open]
The build folder must hold bin/cadhost and bin/KX_RodozAzad2025.arx.
Not part of make test.
"""

import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib


def g(code, value):
    return "%d\n%s\n" % (code, value)


def drawing(blocks="", entities="", header="", tables=""):
    return (g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1015") + header + g(0, "ENDSEC")
            + (g(0, "SECTION") + g(2, "TABLES") + tables + g(0, "ENDSEC") if tables else "")
            + g(0, "SECTION") + g(2, "BLOCKS") + blocks + g(0, "ENDSEC")
            + g(0, "SECTION") + g(2, "ENTITIES") + entities + g(0, "ENDSEC") + g(0, "EOF"))


def block(name, contents):
    return g(0, "BLOCK") + g(2, name) + g(70, 0) + g(10, 0) + g(20, 0) + g(3, name) + contents + g(0, "ENDBLK")


def insert(name, x, y):
    return g(0, "INSERT") + g(2, name) + g(10, x) + g(20, y)


def polygon(n, r, x=0.0, y=0.0):
    out = g(0, "LWPOLYLINE") + g(90, n) + g(70, 1)
    for i in range(n):
        a = 2 * math.pi * i / n
        out += g(10, "%.4f" % (x + r * math.cos(a))) + g(20, "%.4f" % (y + r * math.sin(a)))
    return out


def hatch(pattern, x0, y0, x1, y1, scale=1.0):
    out = g(0, "HATCH") + g(10, 0) + g(20, 0) + g(30, 0) + g(210, 0) + g(220, 0) + g(230, 1)
    out += g(2, pattern) + g(70, 0) + g(71, 0) + g(91, 1) + g(92, 3) + g(72, 0) + g(73, 1) + g(93, 4)
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        out += g(10, x) + g(20, y)
    out += g(97, 0) + g(75, 0) + g(76, 1) + g(52, 0) + g(41, scale) + g(77, 0) + g(98, 0)
    return out


def rectangle(x0, y0, x1, y1):
    out = g(0, "LWPOLYLINE") + g(90, 4) + g(70, 1)
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        out += g(10, x) + g(20, y)
    return out


def fan_out():
    """724 references of a block that holds 724 references of a closed 100-vertex polyline."""
    inner = "".join(insert("LEAF", i % 27 * 3, i // 27 * 3) for i in range(724))
    outer = "".join(insert("MID", i % 27 * 100, i // 27 * 100) for i in range(724))
    return drawing(block("LEAF", polygon(100, 1)) + block("MID", inner), outer)


def circles():
    """20,000 circles of radius 100,000 around an A3 frame at the origin."""
    ents = rectangle(0, 0, 420, 297)
    ents += "".join(g(0, "CIRCLE") + g(10, 210 + i * 0.01) + g(20, 148.5) + g(40, 100000) for i in range(20000))
    return drawing("", ents)


def hatch_frames():
    """Five A3 frames, each holding one hatch of a million lines."""
    ents = ""
    for k in range(5):
        x = k * 500
        ents += rectangle(x, 0, x + 420, 297) + hatch("ANSI31", x + 10, 10, x + 410, 287, 297 / 1e6 / 3.175)
    return drawing("", ents)


def over_budget_hatches():
    """100 NET hatches, each of more lines than a sheet generates."""
    side = 630000 * 3.175
    return drawing("", "".join(hatch("NET", -i, -i, side - i, side - i) for i in range(100)))


def table_cycle():
    """A table whose block is model space itself."""
    return drawing("", g(0, "ACAD_TABLE") + g(100, "AcDbEntity") + g(100, "AcDbBlockReference") + g(2, "*Model_Space")
                   + g(10, 0) + g(20, 0) + g(100, "AcDbTable"))


DRAWINGS = {
    "fan_out": fan_out,
    "circles": circles,
    "hatch_frames": hatch_frames,
    "over_budget_hatches": over_budget_hatches,
    "table_cycle": table_cycle,
}

def plan_contents(n):
    """n lines, arcs and texts on a grid of 10-unit cells."""
    out = []
    side = int(math.sqrt(n)) + 1
    for i in range(n):
        x, y = i % side * 10, i // side * 10
        k = i % 3
        if k == 0:
            out.append(g(0, "LINE") + g(10, x) + g(20, y) + g(11, x + 8) + g(21, y + 6))
        elif k == 1:
            out.append(g(0, "ARC") + g(10, x + 5) + g(20, y + 5) + g(40, 4) + g(50, 0) + g(51, 180))
        else:
            out.append(g(0, "TEXT") + g(10, x) + g(20, y) + g(40, 2) + g(1, "R%d" % i))
    return "".join(out)


def spread_contents(n):
    """n short entities on a grid of 10-unit cells, each apart from the next: three lines, an
    arc and an eight-character text in every five, so that the texts lie among the lines."""
    out = []
    side = int(math.sqrt(n)) + 1
    for i in range(n):
        x, y = i % side * 10, i // side * 10
        k = i % 5
        if k == 1:
            out.append(g(0, "ARC") + g(10, x + 2) + g(20, y + 2) + g(40, 1.5) + g(50, 0) + g(51, 180))
        elif k == 3:
            out.append(g(0, "TEXT") + g(10, x) + g(20, y) + g(40, 0.8) + g(1, "T%07d" % i))
        else:
            out.append(g(0, "LINE") + g(10, x) + g(20, y) + g(11, x + 3) + g(21, y + 2))
    return "".join(out)


def spread_texts():
    """10^6 model-space entities with their texts spread among the lines."""
    return drawing("", spread_contents(1000000))


def spread_block_30():
    """The same 10^6 entities held in one block, inserted at 30 degrees."""
    return drawing(block("SPREAD", spread_contents(1000000)), insert("SPREAD", 0, 0) + g(50, 30))


def title_block_ref(x, y):
    return block("TB", rectangle(0, 0, 420, 297) + rectangle(240, 0, 420, 60)), insert("TB", x, y)


def plan_block_30():
    """A plan of 10^6 lines, arcs and texts held in one block, inserted at 30 degrees."""
    return drawing(block("PLAN", plan_contents(1000000)), insert("PLAN", 0, 0) + g(50, 30))


def model_and_title():
    """1.5 million model-space entities, then a title-block reference."""
    tb, ref = title_block_ref(-500, -500)
    return drawing(tb, plan_contents(1500000) + ref)


def auditorium():
    """60,000 references of a 12-entity seat, each turned to face the stage at the origin."""
    seat = "".join(g(0, "LINE") + g(10, 0) + g(20, i * 0.05) + g(11, 0.45) + g(21, i * 0.05) for i in range(12))
    refs = []
    for i in range(60000):
        row, k = divmod(i, 600)
        r = 20 + row * 1.0
        a = math.pi * (0.1 + 0.8 * k / 599)
        refs.append(insert("SEAT", "%.3f" % (r * math.cos(a)), "%.3f" % (r * math.sin(a)))
                    + g(50, "%.4f" % (math.degrees(a) - 90)))
    return drawing(block("SEAT", seat), "".join(refs))


def plan_window():
    """A plan of 1.5 million entities in one block; plotted through a window over 12 % of it."""
    return drawing(block("PLAN", plan_contents(1500000)), insert("PLAN", 0, 0))


def user_hatch(x0, y0, x1, y1, spacing):
    out = g(0, "HATCH") + g(10, 0) + g(20, 0) + g(30, 0) + g(210, 0) + g(220, 0) + g(230, 1)
    out += g(2, "_USER") + g(70, 0) + g(71, 0) + g(91, 1) + g(92, 3) + g(72, 0) + g(73, 1) + g(93, 4)
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        out += g(10, x) + g(20, y)
    out += g(97, 0) + g(75, 0) + g(76, 0) + g(52, 0) + g(41, 1) + g(77, 0) + g(78, 1)
    out += g(53, 0) + g(43, 0) + g(44, 0) + g(45, 0) + g(46, spacing) + g(79, 0) + g(98, 0)
    return out


def site_hatch():
    """A site hatch of 10 km (drawing units are millimetres) with lines 1 mm apart."""
    return drawing("", user_hatch(-5e6, -5e6, 5e6, 5e6, 1) + rectangle(0, 0, 420, 297))


def site_frames():
    """Three A3 frames on a 2 km hatch with lines 1 mm apart."""
    return drawing("", user_hatch(-1e6, -1e6, 1e6, 1e6, 1)
                   + "".join(rectangle(k * 500, 0, k * 500 + 420, 297) for k in range(3)))


def scaled_bulges():
    """A block of 40,000 bulged polylines scaled 10^-6 in x and y (no group 43: z scale 1)."""
    out = []
    for i in range(40000):
        x, y = i % 200 * 2e6, i // 200 * 2e6
        out.append(g(0, "LWPOLYLINE") + g(90, 2) + g(70, 1) + g(10, x) + g(20, y) + g(42, 1)
                   + g(10, x + 1e6) + g(20, y) + g(42, 1))
    return drawing(block("BULGES", "".join(out)), insert("BULGES", 0, 0) + g(41, 1e-6) + g(42, 1e-6))


def ring(n, cx, cy, r, s=None):
    """An n-vertex circle around (cx, cy); with s, a star whose points are alternately at radius r
    and s, of which no point can be left out without changing what it shows."""
    return [(cx + (s if s and i % 2 else r) * math.cos(2 * math.pi * i / n),
             cy + (s if s and i % 2 else r) * math.sin(2 * math.pi * i / n)) for i in range(n)]


def spatial_filter(xdict, owner, boundary):
    """The objects of a reference's clip: its extension dictionary (handle xdict) and the two
    objects after it, the filters' dictionary and the filter."""
    filters, filt = "%X" % (int(xdict, 16) + 1), "%X" % (int(xdict, 16) + 2)
    identity = "".join(g(40, v) for v in (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0))
    points = "".join(g(10, "%.12f" % x) + g(20, "%.12f" % y) for x, y in boundary)
    return (g(0, "DICTIONARY") + g(5, xdict) + g(330, owner) + g(3, "ACAD_FILTER") + g(360, filters)
            + g(0, "DICTIONARY") + g(5, filters) + g(330, xdict) + g(3, "SPATIAL") + g(360, filt)
            + g(0, "SPATIAL_FILTER") + g(5, filt) + g(330, filters) + g(100, "AcDbFilter")
            + g(100, "AcDbSpatialFilter") + g(70, len(boundary)) + points + g(210, 0) + g(220, 0) + g(230, 1)
            + g(11, 0) + g(21, 0) + g(31, 0) + g(71, 1) + g(72, 0) + g(73, 0) + identity + identity)


def clipped_placements(turned, star=False):
    """1,000 references of a block holding a reference of a 10 x 10 grid of lines clipped by a
    10,000-vertex circle (or star): the references share its ring, or (turned) each is turned its
    own way and has a ring of its own on the paper."""
    cell = "".join(g(0, "LINE") + g(10, 0) + g(20, i + 0.5) + g(11, 10) + g(21, i + 0.5)
                   + g(0, "LINE") + g(10, i + 0.5) + g(20, 0) + g(11, i + 0.5) + g(21, 10) for i in range(10))
    clipped = (g(0, "INSERT") + g(5, "A0") + g(102, "{ACAD_XDICTIONARY") + g(360, "A1") + g(102, "}")
               + g(2, "CELL") + g(10, 0) + g(20, 0))
    refs = "".join(insert("CLIPPED", i % 40 * 12, i // 40 * 12) + (g(50, "%.2f" % (i * 0.36)) if turned else "")
                   for i in range(1000))
    boundary = ring(10000, 5, 5, 4.5, 4.2 if star else None)
    objects = g(0, "SECTION") + g(2, "OBJECTS") + spatial_filter("A1", "A0", boundary) + g(0, "ENDSEC")
    return drawing(block("CELL", cell) + block("CLIPPED", clipped), refs).replace(g(0, "EOF"), objects + g(0, "EOF"))


def logo_png(side=64):
    """A side x side PNG of coloured squares."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 4 % 256, y * 4 % 256, (x // 8 + y // 8) % 2 * 255))
                                     for x in range(side)) for y in range(side))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def spread_texts_logo():
    """The 10^6 entities of spread_texts with a 64 x 64 logo (logo.png beside the drawing) in a
    corner of them."""
    image = (g(0, "IMAGE") + g(5, "B0") + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbRasterImage")
             + g(90, 0) + g(10, 0) + g(20, 0) + g(30, 0) + g(11, 1.5) + g(21, 0) + g(31, 0) + g(12, 0) + g(22, 1.5)
             + g(32, 0) + g(13, 64) + g(23, 64) + g(340, "B1") + g(70, 3) + g(280, 0) + g(281, 50) + g(282, 50)
             + g(283, 0))
    objects = (g(0, "SECTION") + g(2, "OBJECTS") + g(0, "IMAGEDEF") + g(5, "B1") + g(100, "AcDbRasterImageDef")
               + g(90, 0) + g(1, "logo.png") + g(10, 64) + g(20, 64) + g(11, 1) + g(21, 1) + g(280, 1) + g(281, 0)
               + g(0, "ENDSEC"))
    return drawing("", spread_contents(1000000) + image).replace(g(0, "EOF"), objects + g(0, "EOF"))


REAL = {
    "plan_block_30": (plan_block_30, "plot_a0"),
    "model_and_title": (model_and_title, "plot_a0"),
    "spread_texts": (spread_texts, "plot_a0"),
    "spread_texts_logo": (spread_texts_logo, "plot_a0"),
    "spread_block_30": (spread_block_30, "plot_a0"),
    "auditorium": (auditorium, "plot_a0"),
    "plan_window": (plan_window, "window_12"),
    "site_hatch": (site_hatch, "window_a3"),
    "site_frames": (site_frames, "command_2"),
    "scaled_bulges": (scaled_bulges, "plot_a0"),
    "clipped_placements": (lambda: clipped_placements(False), "plot_a0"),
    "clipped_placements_turned": (lambda: clipped_placements(True), "plot_a0"),
    "clipped_placements_star": (lambda: clipped_placements(False, True), "plot_a0"),
}

def window_nesting():
    """A block of 1,000 lines over 1,000 units nested 1000 x 1000 in one place: a 10-unit window
    meets every instance's box and few of its lines."""
    leaf = "".join(g(0, "LINE") + g(10, i % 32 * 31) + g(20, i // 32 * 31) + g(11, i % 32 * 31 + 1)
                   + g(21, i // 32 * 31 + 1) for i in range(1000))
    mid = "".join(insert("LEAF", 0, 0) for _ in range(1000))
    return drawing(block("LEAF", leaf) + block("MID", mid), "".join(insert("MID", 0, 0) for _ in range(1000)))


def turned_mtext():
    """A 20,000-character multiline text under 200 x 200 distinct turns."""
    text = g(0, "MTEXT") + g(10, 0) + g(20, 0) + g(40, 2.5) + g(41, 500) + g(1, "ABCD " * 4000)
    inner = "".join(insert("T", 0, 0) + g(50, 0.37 * i) for i in range(200))
    outer = "".join(insert("M", i * 10, 0) + g(50, 1.13 * i) for i in range(200))
    return drawing(block("T", text) + block("M", inner), outer)


def outlined_texts():
    """4,000 references of a block of one 5,000-character text (plotted to DWF: outlines)."""
    text = g(0, "TEXT") + g(10, 0) + g(20, 0) + g(40, 2.5) + g(1, "ABCDE" * 1000)
    return drawing(block("T", text), "".join(insert("T", 0, i * 5) for i in range(4000)))


def empty_objects():
    """1.67 million texts that draw nothing in an unused block, and a fan-out."""
    empty = g(0, "TEXT") * 1670000
    inner = "".join(insert("LEAF", i % 27 * 3, i // 27 * 3) for i in range(724))
    outer = "".join(insert("MID", i % 27 * 100, i // 27 * 100) for i in range(724))
    return drawing(block("UNUSED", empty) + block("LEAF", polygon(100, 1)) + block("MID", inner), outer)


def zigzag_blocks():
    """Block ZIG, a 200-vertex zigzag, and block ROW, 100 references of it."""
    zig = g(0, "LWPOLYLINE") + g(90, 200) + g(70, 0)
    for i in range(200):
        zig += g(10, i * 0.05) + g(20, i % 2)
    return block("ZIG", zig) + block("ROW", "".join(insert("ZIG", i * 11, 0) for i in range(100)))


def zigzag_fan_out():
    """1000 x 100 references of a 200-vertex zigzag."""
    return drawing(zigzag_blocks(), "".join(insert("ROW", 0, i * 2) for i in range(1000)))


def measuring_nest():
    """100 turned references of a 1,000-line block in 100 turned references."""
    leaf = "".join(g(0, "LINE") + g(10, i % 40) + g(20, i // 40) + g(11, i % 40 + 0.5) + g(21, i // 40 + 0.5)
                   for i in range(1000))
    mid = "".join(insert("LEAF", i * 50, 0) + g(50, 3.7 * i) for i in range(100))
    outer = "".join(insert("MID", 0, i * 100) + g(50, 1.9 * i) for i in range(100))
    return drawing(block("LEAF", leaf) + block("MID", mid), outer)


def degenerate_circle():
    """A circle of radius 1e-300 and an ellipse of axis 1e300 beside a rectangle."""
    return drawing("", rectangle(0, 0, 100, 50) + g(0, "CIRCLE") + g(10, 50) + g(20, 25) + g(40, "1e-300")
                   + g(0, "ELLIPSE") + g(10, 50) + g(20, 25) + g(11, "1e300") + g(21, 0) + g(40, 0.5))


def coloured_characters():
    """200 references of a multiline text with a colour code before each of its characters."""
    text = "".join("\\C%d;%s" % (1 + i % 7, "ABCDEFG"[i % 7]) for i in range(100000))
    mtext = g(0, "MTEXT") + g(10, 0) + g(20, 0) + g(40, 2.5) + g(41, 2000) + g(1, text)
    return drawing(block("T", mtext), "".join(insert("T", 0, i * 300) for i in range(200)))


def older_form_columns():
    """A multiline text of the older form whose settings link 10,000 column texts."""
    info = (g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, 75) + g(1070, 1) + g(1070, 79) + g(1070, 0)
            + g(1070, 76) + g(1070, 10001) + g(1070, 78) + g(1070, 0) + g(1070, 48) + g(1040, 20)
            + g(1070, 49) + g(1040, 2) + g(1000, "ACAD_MTEXT_COLUMN_INFO_END"))
    links = (g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, 47) + g(1070, 10000)
             + "".join(g(1005, "%X" % (0x1000 + i)) for i in range(10000)) + g(1000, "ACAD_MTEXT_COLUMNS_END"))
    height = g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN") + g(1070, 46) + g(1040, 10) + g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END")

    def text(handle, x, words, xdata=""):
        return (g(0, "MTEXT") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText") + g(10, x)
                + g(20, 0) + g(30, 0) + g(40, 2.5) + g(41, 20) + g(71, 1) + g(1, words)
                + (g(1001, "ACAD") + xdata if xdata else ""))
    main = text("FFF", 0, "main column words\\P" * 3, info + links + height)
    cols = "".join(text("%X" % (0x1000 + i), 22 * (i + 1), "column %d words\\P" % i) for i in range(10000))
    return drawing("", main + cols)


def fan_out_frames():
    """Five A3 frames, each over a fan-out of 1000 x 100 references of a 200-vertex zigzag."""
    fan = "".join(insert("ROW", 0, i * 2) for i in range(1000))
    frames = "".join(rectangle(k * 500, 0, k * 500 + 420, 297) + insert("FAN", k * 500 + 100, 5) + g(41, 0.14)
                     + g(42, 0.14) for k in range(5))
    return drawing(zigzag_blocks() + block("FAN", fan), frames)


def clipped_array(n):
    """A 100 x 100 array of a block of 10 x 10 lines, clipped by an n-vertex polygon."""
    cell = "".join(g(0, "LINE") + g(10, 0) + g(20, i + 0.5) + g(11, 10) + g(21, i + 0.5)
                   + g(0, "LINE") + g(10, i + 0.5) + g(20, 0) + g(11, i + 0.5) + g(21, 10) for i in range(10))
    ref = (g(0, "INSERT") + g(5, "A0") + g(102, "{ACAD_XDICTIONARY") + g(360, "A1") + g(102, "}") + g(2, "CELL")
           + g(10, 0) + g(20, 0) + g(70, 100) + g(71, 100) + g(44, 12) + g(45, 12))
    ring = "".join(g(10, "%.6f" % (5 + 4.5 * math.cos(2 * math.pi * i / n)))
                   + g(20, "%.6f" % (5 + 4.5 * math.sin(2 * math.pi * i / n))) for i in range(n))
    identity = "".join(g(40, v) for v in (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0))
    objects = (g(0, "SECTION") + g(2, "OBJECTS")
               + g(0, "DICTIONARY") + g(5, "A1") + g(330, "A0") + g(3, "ACAD_FILTER") + g(360, "A2")
               + g(0, "DICTIONARY") + g(5, "A2") + g(330, "A1") + g(3, "SPATIAL") + g(360, "A3")
               + g(0, "SPATIAL_FILTER") + g(5, "A3") + g(330, "A2") + g(100, "AcDbFilter")
               + g(100, "AcDbSpatialFilter") + g(70, n) + ring + g(210, 0) + g(220, 0) + g(230, 1) + g(11, 0)
               + g(21, 0) + g(31, 0) + g(71, 1) + g(72, 0) + g(73, 0) + identity + identity + g(0, "ENDSEC"))
    return drawing(block("CELL", cell), ref).replace(g(0, "EOF"), objects + g(0, "EOF"))


def star_viewport(n, strip=None, rows=600):
    """A layout viewport clipped by an n-vertex star over 180,000 short lines of the model in seven colours."""
    strip = strip or "".join(g(0, "LINE") + g(62, 1 + i % 7) + g(10, 2 * i) + g(20, 0) + g(11, 2 * i + 1.5) + g(21, 0.9)
                    for i in range(300))
    lines = g(0, "INSERT") + g(2, "STRIP") + g(10, 0) + g(20, 0) + g(70, 1) + g(71, rows) + g(45, 600 / rows)
    star = g(0, "LWPOLYLINE") + g(5, "B0") + g(67, 1) + g(90, n) + g(70, 1)
    for i in range(n):
        a, r = 2 * math.pi * i / n, 130 if i % 2 else 100
        star += g(10, "%.4f" % (210 + r * math.cos(a))) + g(20, "%.4f" % (148.5 + r * math.sin(a)))
    view = (g(0, "VIEWPORT") + g(5, "B1") + g(67, 1) + g(100, "AcDbEntity") + g(100, "AcDbViewport") + g(10, 210)
            + g(20, 148.5) + g(40, 280) + g(41, 280) + g(68, 1) + g(69, 2) + g(12, 300) + g(22, 300) + g(45, 600)
            + g(90, 0x18060) + g(340, "B0"))
    return drawing(block("STRIP", strip), lines + star + view)


def star_ring(n, cx, cy, r, s):
    """The group codes of an n-vertex star about (cx, cy), its vertices at radii r and s in turn."""
    out = ""
    for i in range(n):
        a, d = 2 * math.pi * (i + 0.13) / n, s if i % 2 else r
        out += g(10, "%.6f" % (cx + d * math.cos(a))) + g(20, "%.6f" % (cy + d * math.sin(a)))
    return out


def clipped_insert(name, x, y, handle, ring, n, extra=""):
    """A reference of a block with a clip of n vertices (ring: their group codes, in the block's
    coordinates), and the objects that hold the clip; handle: the first of four free handles."""
    h = ["%X" % (handle + k) for k in range(4)]
    ref = (g(0, "INSERT") + g(5, h[0]) + g(102, "{ACAD_XDICTIONARY") + g(360, h[1]) + g(102, "}") + g(2, name)
           + g(10, x) + g(20, y) + extra)
    identity = "".join(g(40, v) for v in (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0))
    objects = (g(0, "DICTIONARY") + g(5, h[1]) + g(330, h[0]) + g(3, "ACAD_FILTER") + g(360, h[2])
               + g(0, "DICTIONARY") + g(5, h[2]) + g(330, h[1]) + g(3, "SPATIAL") + g(360, h[3])
               + g(0, "SPATIAL_FILTER") + g(5, h[3]) + g(330, h[2]) + g(100, "AcDbFilter")
               + g(100, "AcDbSpatialFilter") + g(70, n) + ring + g(210, 0) + g(220, 0) + g(230, 1) + g(11, 0)
               + g(21, 0) + g(31, 0) + g(71, 1) + g(72, 0) + g(73, 0) + identity + identity)
    return ref, objects


def with_objects(text, objects):
    return text.replace(g(0, "EOF"), g(0, "SECTION") + g(2, "OBJECTS") + objects + g(0, "ENDSEC") + g(0, "EOF"))


def square_contents():
    """A 10 x 10 square: its outline, a solid fill and a text across it."""
    solid = (g(0, "SOLID") + g(10, 1) + g(20, 1) + g(11, 9) + g(21, 1) + g(12, 1) + g(22, 9) + g(13, 9)
             + g(23, 9))
    text = g(0, "TEXT") + g(10, 0.5) + g(20, 4) + g(40, 2) + g(1, "CLIPPED")
    return rectangle(0, 0, 10, 10) + solid + text


def star_square(n):
    """One reference of a 10 x 10 square (outline, fill, text) under a clip of an n-vertex star whose
    points reach past the square's sides."""
    ref, objects = clipped_insert("SQ", 0, 0, 0xA0, star_ring(n, 5, 5, 7, 3), n)
    return with_objects(drawing(block("SQ", square_contents()), ref), objects)


def turned_star_squares(refs, n, turn=None, filled=False):
    """refs references, each turned (by turn degrees, or each by its own angle), of a block holding
    one reference of a 10 x 10 square (its outline; filled: with its fill and a text) under a clip
    of an n-vertex star."""
    inner, objects = clipped_insert("SQ", 0, 0, 0xA0, star_ring(n, 5, 5, 7, 3), n)
    outer = "".join(insert("HOLDER", i % 40 * 20, i // 40 * 20) + g(50, turn if turn is not None else 7.3 * i)
                    for i in range(refs))
    square = square_contents() if filled else rectangle(0, 0, 10, 10)
    return with_objects(drawing(block("SQ", square) + block("HOLDER", inner), outer), objects)


def star_pairs(n):
    """The star-clipped viewport over 90,000 pairs of a red and a blue line, one pair after another."""
    pair = lambda x: (g(0, "LINE") + g(62, 1) + g(10, x) + g(20, 0) + g(11, x + 1.5) + g(21, 0.9)
                      + g(0, "LINE") + g(62, 5) + g(10, x) + g(20, 1) + g(11, x + 1.5) + g(21, 1.9))
    return star_viewport(n, "".join(pair(2 * i) for i in range(300)), 300)


def linetype(name, pattern):
    """A table of one linetype (dashes positive, gaps negative, dots 0)."""
    out = g(0, "TABLE") + g(2, "LTYPE") + g(70, 1) + g(0, "LTYPE") + g(2, name) + g(70, 0) + g(3, name)
    out += g(72, 65) + g(73, len(pattern)) + g(40, sum(abs(d) for d in pattern))
    for d in pattern:
        out += g(49, d) + g(74, 0)
    return out + g(0, "ENDTAB")


def long_line(y, lt):
    return g(0, "LINE") + g(8, "0") + g(6, lt) + g(10, -3000000) + g(20, y) + g(11, 3000000) + g(21, y)


def dotted_line():
    """One dotted line 6,000 km long, a dot every 0.15 (seen through a window of 100)."""
    return drawing("", long_line(50, "DOTS"), tables=linetype("DOTS", [0, -0.15]))


def fine_dotted_line():
    """One dotted line 6,000 km long, a dot every 0.05 (seen through a window of 100)."""
    return drawing("", long_line(50, "DOTS"), tables=linetype("DOTS", [0, -0.05]))


def long_dashes():
    """200 dashed lines 6,000 km long (dash 10, gap 5) across a window of 100."""
    return drawing("", "".join(long_line(1 + i * 0.49, "DASHED") for i in range(200)),
                   tables=linetype("DASHED", [10, -5]))


# What a bound must count: each ends within seconds, with its line where it cuts.
COSTLY = {
    "window_nesting": (window_nesting, "window_10"),
    "turned_mtext": (turned_mtext, "plot"),
    "turned_mtext_window": (turned_mtext, "window_20"),
    "outlined_texts": (outlined_texts, "plot_dwf"),
    "empty_objects": (empty_objects, "plot"),
    "zigzag_fan_out": (zigzag_fan_out, "plot_a0"),
    "measuring_nest": (measuring_nest, "window_180"),
    "degenerate_circle": (degenerate_circle, "window_rect"),
    "coloured_characters": (coloured_characters, "plot"),
    "older_form_columns": (older_form_columns, "plot"),
    "fan_out_frames": (fan_out_frames, "command_2"),
    "clipped_array_1k": (lambda: clipped_array(1000), "plot"),
    "clipped_array_10k": (lambda: clipped_array(10000), "plot"),
    "clipped_array_50k": (lambda: clipped_array(50000), "plot"),
    "star_viewport_1k": (lambda: star_viewport(1000), "layout_dwf"),
    "star_viewport_10k": (lambda: star_viewport(10000), "layout_png"),
    "star_pairs_1k": (lambda: star_pairs(1000), ("layout_printer", "layout", "layout_dwf", "layout_png")),
    "dotted_line": (dotted_line, ("window_100", "window_100_png", "window_100_dwf")),
    "fine_dotted_line": (fine_dotted_line, ("window_100", "window_100_png", "window_100_dwf")),
    "long_dashes": (long_dashes, "window_100_dwf"),
    "star_square_30k": (lambda: star_square(30000), ("plot_dwf", "plot_plt", "plot")),
    "turned_squares_50": (lambda: turned_star_squares(50, 10000), ("plot_dwf", "plot_plt")),
    "turned_filled_squares_50": (lambda: turned_star_squares(50, 10000, filled=True), "plot_dwf"),
    "turned_squares_1000": (lambda: turned_star_squares(1000, 10000), "plot_dwf"),
    "alike_squares_1000": (lambda: turned_star_squares(1000, 10000, 30), "plot_dwf"),
}

PLOT = ("-plot\nYes\nModel\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\nLandscape\nNo\n"
        "Extents\nFit\nCenter\nNo\n.\nYes\nAs\nC:\\out.pdf\nNo\nYes\n")
# Layout1 on A3 at 1:1, paper space last, as a layout is plotted.
LAYOUT = ("-plot\nYes\nLayout1\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\n"
          "Landscape\nNo\nLayout\n1:1\n0,0\nNo\n.\nYes\nNo\nNo\nNo\nC:\\out.pdf\nNo\nYes\n")
RUNS = {
    "plot": (PLOT, ""),
    "zoom_e": ("ZOOM\nE\n", ""),
    "command_2": ("ZOOM\nE\nKX_RodozAzad_2\n\n", "choose 0\ndialog 712\nclick 1\nend\n"),
    "command_17": ("KX_RodozAzad_17\nALL\n\n\n", ""),
}
# How the real drawings are plotted (besides command 2).
REAL_RUNS = {
    "open": ("", ""),
    "plot_a0": (PLOT.replace("A3_(420.00_x_297.00_MM)", "A0_(1189.00_x_841.00_MM)"), ""),
    "window_a3": (PLOT.replace("Extents\nFit", "Window\n0,0\n420,297\n1=1"), ""),
    "window_12": (PLOT.replace("Extents\nFit", "Window\n0,0\n4250,4250\nFit"), ""),
    "window_10": (PLOT.replace("Extents\nFit", "Window\n495,495\n505,505\nFit"), ""),
    "window_20": (PLOT.replace("Extents\nFit", "Window\n0,0\n20,20\nFit"), ""),
    "window_180": (PLOT.replace("Landscape\nNo", "Landscape\nYes").replace("Extents\nFit",
                                                                       "Window\n-60,-60\n60,60\nFit"), ""),
    "window_rect": (PLOT.replace("Extents\nFit", "Window\n-10,-10\n110,60\nFit"), ""),
    "plot_dwf": (PLOT.replace("DWG To PDF.pc3", "DWF6 ePlot.pc3").replace("out.pdf", "out.dwf"), ""),
    "layout_dwf": (LAYOUT.replace("out.pdf", "out.dwf").replace("DWG To PDF.pc3", "DWF6 ePlot.pc3"), ""),
    "layout_png": (LAYOUT.replace("out.pdf", "out.png").replace("DWG To PDF.pc3", "PublishToWeb PNG.pc3")
                   .replace("ISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters",
                            "UXGA_(1600.00_x_1200.00_Pixels)\nPixels"), ""),
    # HPGL/2 through the plug-in's PLT device (installed in the sandbox first, see run).
    "plot_plt": (PLOT.replace("DWG To PDF.pc3", "K_PLT.pc3").replace("ISO_full_bleed_A3_(420.00_x_297.00_MM)",
                                                                     "KX_A1")
                 .replace("As\nC:\\out.pdf", "As\nYes\nC:\\out.plt"), ""),
    "layout": (LAYOUT, ""),
    # The printer's PostScript written to a file, as printing a sheet set to paper writes it.
    "layout_printer": (LAYOUT.replace("DWG To PDF.pc3", "Sandbox Printer")
                       .replace("ISO_full_bleed_A3_(420.00_x_297.00_MM)", "A3")
                       .replace("C:\\out.pdf", "Yes\nC:\\out.ps"), ""),
    "window_100": (PLOT.replace("Extents\nFit", "Window\n0,0\n100,100\nFit"), ""),
    "window_100_png": (PLOT.replace("DWG To PDF.pc3", "PublishToWeb PNG.pc3")
                       .replace("ISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters",
                                "SVGA_(800.00_x_600.00_Pixels)\nPixels")
                       .replace("Extents\nFit", "Window\n0,0\n100,100\nFit").replace("out.pdf", "out.png"), ""),
    "window_100_dwf": (PLOT.replace("DWG To PDF.pc3", "DWF6 ePlot.pc3").replace("out.pdf", "out.dwf")
                       .replace("Extents\nFit", "Window\n0,0\n100,100\nFit"), ""),
}
SAID = re.compile(r"passed|left out|refused|contains itself|more than|cannot|nothing was plotted|嵌套")


def run(build, work, name, how, limit):
    script, ui = RUNS.get(how) or REAL_RUNS[how]
    root = os.path.join(work, "sandbox")
    shutil.rmtree(root, ignore_errors=True)
    if os.path.exists(os.path.join(work, "log.txt")):
        os.remove(os.path.join(work, "log.txt"))
    if how == "plot_plt":
        # The PLT device of the plug-in's tests, with its paper file, in the host's folders.
        plotters = os.path.join(root, "C", "Users", "user", "AppData", "Roaming", "Autodesk", "AutoCAD 2025",
                                "R25.0", "chs", "Plotters")
        fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "plotcfg")
        for folder in (os.path.join(plotters, "PMP Files"), os.path.join(root, "C", "Plot", "绘图仪", "PMP Files")):
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.path.join(fixtures, "plt_margin+5.pmp"), os.path.join(folder, "K_PLT.pmp"))
        shutil.copy(os.path.join(fixtures, "plt.pc3"), os.path.join(plotters, "K_PLT.pc3"))
    for file, text in (("script.txt", script), ("ui.txt", ui)):
        with open(os.path.join(work, file), "w") as f:
            f.write(text)
    bin_dir = os.path.abspath(os.path.join(build, "bin"))
    cmd = ["/usr/bin/time", "-f", "%e %M", os.path.join(bin_dir, "cadhost"), "--root", root,
           "--drive", "B=" + bin_dir, "--drive", "D=" + work, "--load", "B:\\KX_RodozAzad2025.arx",
           "--script", os.path.join(work, "script.txt"), "--ui", os.path.join(work, "ui.txt"),
           "--log", os.path.join(work, "log.txt"), "D:\\%s.dxf" % name]
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=limit)
        seconds, kb = p.stderr.strip().splitlines()[-1].split()
        result = "%6.2f s %7.0f MB  exit %d" % (float(seconds), int(kb) / 1024, p.returncode)
    except subprocess.TimeoutExpired:
        result = "stopped after %d s" % limit
    said = []
    if os.path.exists(os.path.join(work, "log.txt")):
        with open(os.path.join(work, "log.txt"), errors="replace") as f:
            said = sorted({line.strip()[:110] for line in f if SAID.search(line)})
    print("%-20s %-11s %s" % (name, how, result))
    for line in said:
        print("%33s %s" % ("", line))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/bench")
    ap.add_argument("--limit", type=int, default=60)
    ap.add_argument("--only", nargs="*", default=list(DRAWINGS))
    ap.add_argument("--work")
    ap.add_argument("--real", action="store_true")
    ap.add_argument("--costly", action="store_true")
    ap.add_argument("--open", action="store_true", help="also time opening each drawing alone")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="hostile_host_")
    if a.real or a.costly:
        for name, (make, how) in (REAL if a.real else COSTLY).items():
            if a.only != list(DRAWINGS) and name not in a.only:
                continue
            with open(os.path.join(work, name + ".dxf"), "w") as f:
                f.write(make())
            with open(os.path.join(work, "logo.png"), "wb") as f:
                f.write(logo_png())
            if a.open:
                run(a.build, work, name, "open", a.limit)
            for each in how if isinstance(how, tuple) else (how,):
                run(a.build, work, name, each, a.limit)
        return
    for name in a.only:
        with open(os.path.join(work, name + ".dxf"), "w") as f:
            f.write(DRAWINGS[name]())
        for how in RUNS:
            run(a.build, work, name, how, a.limit)


if __name__ == "__main__":
    main()
