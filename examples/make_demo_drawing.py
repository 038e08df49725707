# Writes the example drawing of `make demo` and its frame library:
#   demo.dxf  four sheets of a small housing project in model space, each a
#             reference of a title-block frame (trim line, inner frame and a
#             title block with the cells 图号, 图名, 版次, 日期 and 工程名称),
#             with the values of the cells written over the frame and a little
#             drawing inside: three A3 sheets of block "TK_A3" and one A2
#             sheet of block "TK_A2", at 1:1 (millimetres);
#   demo.tk   the frame library that knows both frames: where each cell of the
#             title block lies, and the naming rule "A_C" (drawing number,
#             title) for the file names; no numbers in front of the names.
# The drawing is saved with a view of its extents, so that a window around it
# in the host selects every frame. Run with /usr/bin/python3 (ezdxf) from this
# folder.
import ezdxf

doc = ezdxf.new("R2010")
doc.header["$DWGCODEPAGE"] = "ANSI_936"
model = doc.modelspace()

# The title block of an A3 sheet, in the frame's own coordinates: 180 x 40 at the
# lower right corner of the inner frame. Cells (x0, y0, x1, y1):
A3_CELLS = {
    "A": (255, 5, 355, 15),  # 图号, drawing number
    "B": (375, 15, 415, 25),  # 版次, revision
    "C": (255, 15, 355, 25),  # 图名, title
    "D": (375, 5, 415, 15),  # 日期, date
    "E": (255, 25, 415, 35),  # 工程名称, project
}
LABELS = [("图  号", 235, 5), ("图  名", 235, 15), ("工程名称", 235, 25), ("版次", 355, 15), ("日期", 355, 5)]


def rectangle(space, x0, y0, x1, y1):
    space.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)


def text(space, value, x, y, height=3.5):
    space.add_text(value, dxfattribs={"height": height, "insert": (x, y)})


def frame_block(name, width, height, margin, shift):
    """A frame: the trim line, the inner frame (binding margin 25 on the left) and the
    title block moved by shift from where it stands on an A3 sheet."""
    block = doc.blocks.new(name)
    rectangle(block, 0, 0, width, height)  # trim line
    rectangle(block, 25, margin, width - margin, height - margin)  # inner frame
    dx, dy = shift
    rectangle(block, 235 + dx, 5 + dy, 415 + dx, 45 + dy)
    for y in (15, 25, 35):
        block.add_line((235 + dx, y + dy), (415 + dx, y + dy))
    block.add_line((255 + dx, 5 + dy), (255 + dx, 35 + dy))
    for x in (355, 375):
        block.add_line((x + dx, 5 + dy), (x + dx, 25 + dy))
    text(block, "Korvix 建筑设计研究院", 275 + dx, 38 + dy, 4)
    for label, x, y in LABELS:
        text(block, label, x + 2 + dx, y + 3.25 + dy, 3)


def cells(shift):
    dx, dy = shift
    return {k: (x0 + dx, y0 + dy, x1 + dx, y1 + dy) for k, (x0, y0, x1, y1) in A3_CELLS.items()}


FRAMES = {
    # name: paper (long, short), size, inner margin, shift of the title block
    "TK_A3": ((420, 297), (420, 297), 5, (0, 0)),
    "TK_A2": ((594, 420), (594, 420), 10, (169, 5)),
}
for name, (_, (w, h), margin, shift) in FRAMES.items():
    frame_block(name, w, h, margin, shift)

SHEETS = [
    # block, lower left corner, drawing number, title, revision
    ("TK_A3", (0, 0), "建施-01", "一层平面图", "A"),
    ("TK_A3", (500, 0), "建施-02", "二层平面图", "A"),
    ("TK_A3", (1000, 0), "建施-03", "南立面图", "B"),
    ("TK_A2", (0, -500), "结施-01", "基础平面布置图", "A"),
]
for block, (x, y), number, title, revision in SHEETS:
    model.add_blockref(block, (x, y))
    c = cells(FRAMES[block][3])
    values = {"A": number, "B": revision, "C": title, "D": "2024.04", "E": "示例住宅楼"}
    for key, value in values.items():
        x0, y0, _, _ = c[key]
        text(model, value, x + x0 + 3, y + y0 + 3.25)
    # a little drawing inside: rooms of a plan, or a facade
    for i in range(4):
        model.add_line((x + 60 + i * 70, y + 70), (x + 60 + i * 70, y + 230))
    model.add_line((x + 60, y + 70), (x + 270, y + 70))
    model.add_line((x + 60, y + 230), (x + 270, y + 230))
    model.add_circle((x + 330, y + 180), 30)

# The view of the drawing's extents (a little room around them).
x0, y0, x1, y1 = 0, -500, 1420, 297
doc.header["$EXTMIN"] = (x0, y0, 0)
doc.header["$EXTMAX"] = (x1, y1, 0)
doc.set_modelspace_vport(height=(y1 - y0) * 1.05, center=((x0 + x1) / 2, (y0 + y1) / 2))
doc.saveas("demo.dxf")


# The frame library file: one value a line, CR LF, in code page 936.
# A definition keeps its boxes relative to the centre of the frame (the centre of the
# trim line here).
def definition(name, paper, size, shift):
    c = cells(shift)
    mx, my = size[0] / 2, size[1] / 2
    values = ["<><", name, "A_C", 0, 1, paper[0], paper[1]]
    values += [-mx, -my, mx, my]  # frame range: the trim line
    for key in "ABCDE":
        x0, y0, x1, y1 = c[key]
        values += [x0 - mx, y0 - my, x1 - mx, y1 - my]
    values += [0] * 4  # field F not entered
    values += [0] * 12  # stamps 1-3 not entered
    values += [2, 1]  # digits, sort priority
    values += [0] * 4  # the frame range is plotted
    values += [0]  # not a dynamic block
    values += [0] * 4  # stamp 4 not entered
    return values


library = [20240426, len(FRAMES)]
for name, (paper, size, _, shift) in FRAMES.items():
    library += definition(name, paper, size, shift)
library += ["Standard", "Korvix_EN.shx", "Korvix_HZ.shx", 300, 0.8, 1, 300, 0.8, 256, 0, 1, "Continuous", -3,
            1, 1000, 3, 900, 2300, 9850, 3, 0, 1, 3,
            0, "<><", 1, "_", 2,  # no numbers in front of the file names
            0, 0, 0, 0, 0, 0, "A_B_T_C", "+", 0, 0]
with open("demo.tk", "wb") as f:
    f.write("".join("%s\r\n" % v for v in library).encode("gbk"))
