# Prints what the split tests check of each drawing file given, one fact a
# line, as ezdxf reads it. Run with /usr/bin/python3.
import sys

import ezdxf
import ezdxf.reorder
from ezdxf import bbox


def point(p):
    return "%g,%g,%g" % (p[0], p[1], p[2])


def describe(doc, e):
    t = e.dxftype()
    if t == "INSERT":
        box = bbox.extents([e])
        centre = "%g,%g" % (round(box.center.x, 6) + 0.0, round(box.center.y, 6) + 0.0) if box.has_data else "none"
        return "INSERT %s %s centre=%s" % (e.dxf.name, point(e.dxf.insert), centre)
    if t == "CIRCLE":
        return "CIRCLE %s r=%g" % (point(e.dxf.center), e.dxf.radius)
    if t == "LWPOLYLINE":
        return "LWPOLYLINE closed=%d" % (1 if e.closed else 0)
    if t == "VIEWPORT":
        handle = e.dxf.get("clipping_boundary_handle", "0")
        boundary = doc.entitydb.get(handle) if handle not in ("0", None) else None
        on = 1 if e.dxf.flags & 0x10000 else 0
        return "VIEWPORT %d clip=%s nonrect=%d" % (
            e.dxf.id, boundary.dxftype() if boundary is not None else "none", on)
    if t == "LINE":
        return "LINE %s %s" % (point(e.dxf.start), point(e.dxf.end))
    return t


def drawn(name, layout):
    """The kinds of a space's or block's entities in the order they are drawn, and whether a
    sort table (its own, in its extension dictionary) gives that order."""
    order = layout.get_redraw_order()
    kinds = [e.dxftype() for e in ezdxf.reorder.ascending(list(layout), order)]
    return "drawn %s sorted=%d %s" % (name, 1 if order else 0, " ".join(kinds))


for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    print("file %s" % path.rsplit("/", 1)[-1])
    print("version %s" % doc.dxfversion)
    print("audit %d" % len(doc.audit().errors))
    print("ltscale %g" % doc.header.get("$LTSCALE", 1.0))
    print("celtscale %g" % doc.header.get("$CELTSCALE", 1.0))
    print("tilemode %d" % doc.header.get("$TILEMODE", 1))
    style = doc.styles.get("Standard")
    print("style Standard font=%s bigfont=%s" % (style.dxf.get("font", ""), style.dxf.get("bigfont", "")))
    for dimstyle in doc.dimstyles:
        print("dimstyle %s" % dimstyle.dxf.name)
    for block in doc.blocks:
        if block.name.lower().startswith("*"):
            continue
        print("block %s %s" % (block.name, " ".join(describe(doc, e) for e in block)))
        print(drawn("block " + block.name, block))
    for name in doc.layouts.names_in_taborder():
        layout = doc.layouts.get(name)
        space = "model" if layout.is_modelspace else "layout " + name
        for e in layout:
            print("%s %s" % (space, describe(doc, e)))
        print(drawn(space, layout))
    print("active %s" % doc.layouts.active_layout().name)
    print("end")
