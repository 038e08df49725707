"""Writes a synthetic drawing with ezdxf: sheets laid out on a grid in model
space, each an A1, A2 or A3 frame (outer and inner border as closed
polylines), a title block as a block reference with attributes, and content
(lines, circles, arcs, polylines, Chinese texts, multiline texts, solid and
pattern hatches).

usage: make_dxf_drawing.py ENTITIES OUT.dxf [--binary] [--version R2018]
ENTITIES counts the entities of model space (attributes not included).
"""

import argparse
import random

import ezdxf

SIZES = [(841.0, 594.0), (594.0, 420.0), (420.0, 297.0)]
PER_SHEET = 100
WORDS = ["图纸", "设计", "审核", "比例", "日期", "结构", "建筑", "给排水", "电气", "暖通", "总平面图", "剖面图"]


def title_block(doc):
    blk = doc.blocks.new(name="TITLE")
    for r in range(5):
        blk.add_line((0, r * 11.2), (180, r * 11.2))
    blk.add_line((0, 0), (0, 56))
    blk.add_line((60, 0), (60, 56))
    blk.add_line((180, 0), (180, 56))
    tags = ["DWG_NO", "TITLE", "DESIGNER", "DATE", "SCALE"]
    for r, tag in enumerate(tags):
        blk.add_text(tag, dxfattribs={"height": 3.5}).set_placement((2, r * 11.2 + 3))
        blk.add_attdef(tag, (62, r * 11.2 + 3), dxfattribs={"height": 3.5})
    return tags


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("entities", type=int)
    ap.add_argument("out")
    ap.add_argument("--binary", action="store_true")
    ap.add_argument("--version", default="R2018")
    a = ap.parse_args()
    rng = random.Random(1)
    doc = ezdxf.new(a.version)
    doc.header["$DWGCODEPAGE"] = "ANSI_936"
    tags = title_block(doc)
    msp = doc.modelspace()
    sheets = (a.entities + PER_SHEET - 1) // PER_SHEET
    side = max(1, int(sheets ** 0.5 + 0.999))
    made = 0
    for s in range(sheets):
        w, h = SIZES[s % 3]
        x0, y0 = (s % side) * 1000.0, (s // side) * 1000.0
        left = min(PER_SHEET, a.entities - made)
        items = []
        items.append(lambda: msp.add_lwpolyline([(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)], close=True))
        items.append(lambda: msp.add_lwpolyline(
            [(x0 + 25, y0 + 10), (x0 + w - 10, y0 + 10), (x0 + w - 10, y0 + h - 10), (x0 + 25, y0 + h - 10)],
            close=True, dxfattribs={"const_width": 0.7}))

        def title(s=s, x0=x0, y0=y0, w=w):
            ref = msp.add_blockref("TITLE", (x0 + w - 190, y0 + 10))
            values = {"DWG_NO": f"S-{s:06d}", "TITLE": rng.choice(WORDS) + f" {s}", "DESIGNER": "张工",
                      "DATE": "2024-05-01", "SCALE": "1:100"}
            ref.add_auto_attribs({t: values[t] for t in tags})
            return ref

        items.append(title)
        for k in range(PER_SHEET - 3):
            x, y = x0 + 30 + rng.random() * (w - 240), y0 + 80 + rng.random() * (h - 100)
            kind = k % 10
            if kind in (0, 1):
                items.append(lambda x=x, y=y: msp.add_line((x, y), (x + rng.random() * 20, y + rng.random() * 20)))
            elif kind == 2:
                items.append(lambda x=x, y=y: msp.add_circle((x, y), 1 + rng.random() * 5))
            elif kind == 3:
                items.append(lambda x=x, y=y: msp.add_arc((x, y), 2 + rng.random() * 5, 0, 30 + rng.random() * 200))
            elif kind == 4:
                items.append(lambda x=x, y=y: msp.add_lwpolyline(
                    [(x, y, 0, 0, 0.3), (x + 8, y, 0, 0, 0), (x + 8, y + 6, 0, 0, 0), (x, y + 6)], close=True))
            elif kind in (5, 6):
                items.append(lambda x=x, y=y, k=k: msp.add_text(
                    f"{rng.choice(WORDS)}{k}号", dxfattribs={"height": 2.5, "layer": "文字"}).set_placement((x, y)))
            elif kind == 7:
                items.append(lambda x=x, y=y: msp.add_mtext(
                    "\\A1;{\\f宋体|b0|i0|c134;说明：}" + rng.choice(WORDS) + "\\P" + "\\C1;钢筋保护层 25mm",
                    dxfattribs={"char_height": 2.5, "insert": (x, y), "width": 40}))
            elif kind == 8:
                def hatch(x=x, y=y):
                    hh = msp.add_hatch(color=rng.randint(1, 7))
                    hh.paths.add_polyline_path([(x, y), (x + 6, y), (x + 6, y + 4), (x, y + 4)], is_closed=True)
                    return hh
                items.append(hatch)
            else:
                def pattern(x=x, y=y):
                    hh = msp.add_hatch()
                    hh.set_pattern_fill("ANSI31", scale=0.5)
                    hh.paths.add_polyline_path([(x, y), (x + 10, y), (x + 5, y + 8)], is_closed=True)
                    return hh
                items.append(pattern)
        for make in items[:left]:
            make()
        made += left
    if a.binary:
        doc.saveas(a.out, fmt="bin")
    else:
        doc.saveas(a.out)


if __name__ == "__main__":
    main()
