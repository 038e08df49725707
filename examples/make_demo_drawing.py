# Writes demo.dxf, the drawing of `make demo`: five frames of the kinds the
# frame search knows, drawn at 1:100 in model space, each with a little
# drawing inside, and one empty rectangle that the search drops as blank:
#   - an A1 sheet: a closed polyline with a title block (lines and texts);
#   - two A3 sheets: references of the block "DEMO_FRAME_A3";
#   - an A2 sheet: four loose lines;
#   - an A4 sheet: a closed polyline.
# Run with /usr/bin/python3 (ezdxf) from this folder.
import ezdxf

doc = ezdxf.new("R2010")
model = doc.modelspace()


def sheet(space, corner, size):
    (x, y), (w, h) = corner, size
    space.add_lwpolyline([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], close=True)


def title_block(space, right, bottom, title):
    cell_w, cell_h = 18000, 5600
    x, y = right - cell_w, bottom
    space.add_line((x, y), (x, y + cell_h))
    space.add_line((x, y + cell_h), (x + cell_w, y + cell_h))
    space.add_line((x, y + cell_h / 2), (x + cell_w, y + cell_h / 2))
    space.add_text(title, dxfattribs={"height": 900, "insert": (x + 800, y + cell_h / 2 + 1000)})
    space.add_text("1:100", dxfattribs={"height": 700, "insert": (x + 800, y + 1000)})


# A1 with its title block and a plan: three rooms of lines
sheet(model, (0, 0), (84100, 59400))
title_block(model, 84100, 0, "GROUND FLOOR")
for i in range(4):
    model.add_line((6000 + i * 18000, 12000), (6000 + i * 18000, 42000))
model.add_line((6000, 12000), (60000, 12000))
model.add_line((6000, 42000), (60000, 42000))

# the A3 frame block, placed twice with different contents
frame = doc.blocks.new("DEMO_FRAME_A3")
sheet(frame, (0, 0), (42000, 29700))
frame.add_line((30000, 0), (30000, 5000))
frame.add_line((30000, 5000), (42000, 5000))
model.add_blockref("DEMO_FRAME_A3", (95000, 0))
model.add_circle((110000, 15000), 8000)
model.add_blockref("DEMO_FRAME_A3", (145000, 0))
model.add_ellipse((160000, 15000), major_axis=(9000, 0), ratio=0.5)

# A2 of four loose lines, with a diagonal cross
x, y, w, h = 0, -70000, 59400, 42000
for a, b in [((x, y), (x + w, y)), ((x + w, y), (x + w, y + h)), ((x + w, y + h), (x, y + h)), ((x, y + h), (x, y))]:
    model.add_line(a, b)
model.add_line((x + 5000, y + 5000), (x + w - 5000, y + h - 5000))
model.add_line((x + 5000, y + h - 5000), (x + w - 5000, y + 5000))

# A4 polyline with a note
sheet(model, (70000, -70000), (29700, 21000))
model.add_text("NOTES", dxfattribs={"height": 1500, "insert": (73000, -60000)})

# an empty rectangle: no frame
sheet(model, (200000, 0), (42000, 29700))
doc.saveas("demo.dxf")
