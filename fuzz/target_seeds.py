#!/usr/bin/python3
"""Writes the first corpus of a fuzz target (other than the drawing reader):
usage: target_seeds.py TARGET DIR REPO_ROOT. A leading byte chooses a
target's mode where it has several (see the target's source)."""
import glob
import os
import struct
import sys

target, out, root = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)
count = 0


def seed(data, mode=None):
    global count
    if isinstance(data, str):
        data = data.encode("gbk")
    if mode is not None:
        data = bytes([mode]) + data
    with open(os.path.join(out, "seed%03d" % count), "wb") as f:
        f.write(data)
    count += 1


def crlf(*values):
    return "".join(str(v) + "\r\n" for v in values)


def files(pattern):
    for path in sorted(glob.glob(os.path.join(root, pattern), recursive=True)):
        with open(path, "rb") as f:
            yield f.read()


V = 20240426
if target == "tk_library":
    for data in files("tests/fixtures/**/*.tk"):
        seed(data)
    seed(crlf(20200101, 0, "Standard"))
elif target == "sign_library":
    shape = crlf(V, 1, 4) + "0   0\r\n1   0\r\n1   1\r\n0   0\r\n"
    entry = crlf(V, 1) + shape + crlf(1.5, 0.75, 7, "张三*?*签", 0, 0, 0, 0, 1)
    hole = crlf(V, 0, 3) + "0.1   0.1\r\n0.2   0.1\r\n0.1   0.1\r\n"
    entry2 = crlf(V, 2) + shape + hole + crlf(2, 1, 3, "<><", 0, 0, 0, 0, 0)
    for mode in (0, 1):
        seed(crlf(V, 0, 2) + entry + entry2, mode)
        seed(crlf(V, 0, 0), mode)
    for data in files("plugin/sign/Korvix.key"):
        seed(data, 2)
    seed("1 2 3 4 5 6 7\r\n", 2)
elif target == "stamp_library":
    def stamp(name, picture=b"\x89PNG\r\n\x1a\n", code=0):
        units = name.encode("utf-16-le")
        return (struct.pack("<ii", V, len(picture)) + picture + struct.pack("<i", len(units) // 2) + units +
                struct.pack("<ddiiii", 62.0, 28.0, code, 20250212, 1, 1))
    for mode in (0, 1):
        seed(struct.pack("<iii", V, 0, 2) + stamp("出图章") + stamp("A B"), mode)
        seed(struct.pack("<iii", V, 0, 0), mode)
elif target == "config":
    for data in files("tests/fixtures/config/*.cfg"):
        seed(data, 0)
    seed(crlf(V, 1, 0, 0), 1)
    seed(crlf(V, 1, 1, 1), 1)
elif target == "drawing_entries":
    def i(v):
        return b"\x00" + struct.pack("<i", v)

    def d(v):
        return b"\x01" + struct.pack("<d", v)

    def s(text):
        data = b""
        for c in text:
            n = ord(c)
            data += bytes([n]) if n < 0x80 else bytes([0x80 | (n >> 8), n & 0xFF])
        return b"\x02" + bytes([len(text)]) + data
    seed(i(V) + i(0) + i(1) + s("C:\\out") + i(0) + d(1.0) + s("???") + i(1) + s("_") + i(2), 0)
    frame = d(0) + d(0) + d(420) + d(297)
    seed(i(2) + i(V) + frame + i(1) + s("A3") + frame + i(3) + s("ISO*?*A2"), 1)
    seed(i(1) + i(V) + frame + d(100.0) + s("A3"), 2)
    seed(i(1) + i(2) + i(0) + i(1) + i(0) + d(5.0) + s("C:\\plt") + i(2) + s("TK") + s("图框") + i(1) + s("0"), 3)
elif target == "plot_files":
    for mode, pattern in ((0, "*.pc3"), (1, "*.pmp"), (2, "*.ctb")):
        for data in files("tests/fixtures/plotcfg/" + pattern):
            seed(data, mode)
elif target == "scripts":
    for data in files("examples/*.script"):
        seed(data, 0)
    seed("LINE\r\n0,0\r\n10,5,2\r\n\r\n^C\r\n", 0)
    for data in files("examples/*.ui"):
        seed(data, 1)
    seed('dialog 101\n  text 1001 "a \\"b\\" C:\\\\x"\n  key f4\n  cell 2 -1 3\n  click 1\nend\n'
         'msgbox yes\nfile "C:\\a.dwg"\nfolder cancel\ncolor 1 2 3\nchoose 0\ncancel\n', 1)
    # Entries inside a block: before its first action, after an action, in a block inside a block.
    seed('dialog 804\n  file "C:\\a.tk"\n  click 1\nend\n', 1)
    seed('dialog 806\n  click 899\n  dialog 826\n    msgbox ok\n    click 1\n    choose 2\n  end\n'
         '  folder "D:\\x"\n  click 1\nend\nmsgbox no\n', 1)
elif target == "merge_list":
    seed("\ufeffC:\\out\\all.pdf\r\n2\r\nC:\\t\\1.pdf\r\n图号+名称\r\nC:\\t\\2.pdf\r\nB\r\n".encode("utf-8"))
    seed("C:\\x.pdf\n1\nC:\\1.pdf\nA\n".encode("utf-8"))
elif target == "merge_pdf":
    def pdf(objects):
        data, offsets = "%PDF-1.4\n", []
        for k, body in enumerate(objects):
            offsets.append(len(data))
            data += "%d 0 obj\n%s\nendobj\n" % (k + 1, body)
        xref = len(data)
        data += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
        data += "".join("%010d 00000 n \n" % off for off in offsets)
        return data + "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)

    def stream(text):
        return "<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
    cat = "<< /Type /Catalog /Pages 2 0 R >>"
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    trees = [
        [cat, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"],
        [cat, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] /Resources << /Font << /F1 6 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Rotate 90 >>",
         stream("BT /F1 12 Tf 10 50 Td (Hello) Tj ET"), font],
        [cat, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 4 0 R] /Rotate 5 0 R /UserUnit 6 0 R /Group << /S /Transparency /I 7 0 R >> >>",
         "100", "90", "1.5", "true"],
        [cat, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 150] >>",
         "<< /Type /Page /Parent 3 0 R /Contents 5 0 R >>", "<< /Type /Page /Parent 2 0 R >>", stream("0 0 m 10 10 l S")],
        [cat, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /Rotate 180 >>",
         "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [0 0 50 50] /MediaBox [0 0 90 90] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 20] /Annots [7 0 R] >>",
         "<< /Type /Page /Parent 3 0 R /Rotate null >>", "<< /Type /Page /Parent 3 0 R /Resources 8 0 R >>",
         "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /P 4 0 R /Dest [5 0 R /Fit] >>",
         "<< /XObject << /X1 9 0 R >> >>", "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream"],
        # A node's direct resources that lead back to its first page (each page reaches them).
        [cat, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 10 10] /Resources << /XObject << /P 3 0 R >> >> >>",
         "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"],
        # Entries without /Type, taken by their keys; a page written inside /Kids.
        [cat, "<< /Kids [3 0 R] /Count 1 /Rotate 90 /Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>", stream("BT /F1 12 Tf 10 50 Td (Hi) Tj ET"), font],
        [cat, "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 200 100] /Contents 3 0 R >>] /Count 1 >>",
         stream("0 0 m 10 10 l S")],
    ]
    for objects in trees:
        seed(pdf(objects), 0)
        seed("endobj".join(objects), 1)
    # Files the PDF library reads by mending them: line ends turned, startxref off, a stream length short.
    seed(pdf(trees[1]).replace("\n", "\r\n"), 0)
    seed(pdf(trees[0]).replace("startxref\n", "startxref\n1"), 0)
    seed(pdf(trees[1]).replace("/Length 35", "/Length 32"), 0)
elif target == "drawing_plot":
    # The fixture drawings whole, and drawings made by ezdxf of what a plot draws: curves,
    # texts, hatches, a dashed line, a block with an attribute, pictures (found beside the
    # drawing, where the target puts them), and a layout with two viewports onto the model.
    for data in files("tests/fixtures/**/*.dxf"):
        if len(data) <= 65536:
            seed(data)
    import io
    import ezdxf
    for ver in ["R2000", "R2018"]:
        doc = ezdxf.new(ver, setup=["linetypes"])
        msp = doc.modelspace()
        msp.add_line((0, 0), (100, 60), dxfattribs={"color": 1})
        msp.add_line((0, 60), (100, 0), dxfattribs={"linetype": "DASHED", "color": 5})
        msp.add_circle((50, 30), 20)
        msp.add_arc((50, 30), 25, 10, 200)
        msp.add_ellipse((20, 20), (10, 0), 0.5)
        msp.add_lwpolyline([(0, 0, 0.5, 0.5, 0.5), (30, 0), (30, 30)])
        msp.add_text("文字 text", dxfattribs={"height": 3}).set_placement((5, 50))
        msp.add_mtext("multi\\Pline \\H2x;big", dxfattribs={"char_height": 2.5, "insert": (60, 50)})
        hatch = msp.add_hatch(color=3)
        hatch.set_pattern_fill("ANSI31", scale=0.5)
        hatch.paths.add_polyline_path([(70, 5), (95, 5), (95, 25), (70, 25)])
        solid = msp.add_hatch(color=2)
        solid.paths.add_polyline_path([(5, 5), (15, 5), (10, 15)])
        block = doc.blocks.new("B")
        block.add_circle((0, 0), 2)
        block.add_attdef("TAG", (0, -3), dxfattribs={"height": 1.5})
        msp.add_blockref("B", (80, 40)).add_auto_attribs({"TAG": "v"})
        for name, pixels, at in (("image.png", (64, 48), (0, 70)), ("a.jpg", (40, 30), (40, 70))):
            image_def = doc.add_image_def(filename=name, size_in_pixel=pixels)
            msp.add_image(image_def, insert=at, size_in_units=(pixels[0] / 4, pixels[1] / 4))
        layout = doc.layouts.get("Layout1")
        layout.add_viewport(center=(100, 100), size=(150, 100), view_center_point=(50, 30), view_height=80)
        layout.add_viewport(center=(230, 100), size=(60, 60), view_center_point=(80, 15), view_height=20)
        layout.add_text("sheet", dxfattribs={"height": 5}).set_placement((10, 10))
        text = io.StringIO()
        doc.write(text)
        seed(text.getvalue().encode("utf-8"))
        binary = io.BytesIO()
        doc.write(binary, fmt="bin")
        seed(binary.getvalue())
    # What a plot orders, clips and lays out: a sort table that draws the first line last, a
    # block reference clipped by a boundary, paragraph codes of a multiline text, a linetype
    # that writes a text along its line; beside texts among many strokes (the target takes a
    # sheet of a few hundred points as a large one, written by the PDF writer's own streams).
    sys.path.insert(0, os.path.join(root, "tests", "fixtures", "cad"))
    from make_fixtures import insert_before_endsec, replace_object
    doc = ezdxf.new("R2018", setup=["linetypes"])
    msp = doc.modelspace()
    doc.linetypes.new("GASLINE", dxfattribs={
        "description": "Gas ----GAS----GAS----",
        "length": 1.1,
        "pattern": 'A,.5,-.2,["GAS",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05],-.25'})
    first = msp.add_line((0, 0), (100, 60), dxfattribs={"color": 1, "lineweight": 50})
    second = msp.add_lwpolyline([(0, 60), (100, 0)], dxfattribs={"color": 5, "const_width": 2})
    msp.set_redraw_order({first.dxf.handle: "FF", second.dxf.handle: "10"})
    msp.add_line((0, 30), (100, 30), dxfattribs={"linetype": "GASLINE", "ltscale": 10})
    for k in range(40):
        msp.add_lwpolyline([(k * 2.5, 5 + (j % 2) * 3) for j in range(12)], dxfattribs={"color": k % 7 + 1})
    msp.add_text("between", dxfattribs={"height": 2}).set_placement((40, 40))
    msp.add_mtext("\\pxi-3,l5,t10,20;first\\Psecond line\\P\\pxqc;centred\\P\\pxqr,sa1,sb2;right\\P"
                  "\\pi2,l2;{\\C1;red} \\Lunder\\l \\S1/2;",
                  dxfattribs={"char_height": 2.5, "insert": (60, 55), "width": 30})
    block = doc.blocks.new("CLIPPED")
    for k in range(10):
        block.add_line((0, k * 4), (40, k * 4 + 2))
    block.add_circle((20, 20), 15)
    clipped = msp.add_blockref("CLIPPED", (10, 10))
    spatial = clipped.new_extension_dict().dictionary.add_new_dict(
        "ACAD_FILTER", hard_owned=True).add_xrecord("SPATIAL")
    spatial_handle = spatial.dxf.handle
    for k in range(30):
        msp.add_circle((k * 3.3, 50), 1 + k % 4)
    stream = io.StringIO()
    doc.write(stream)
    text = stream.getvalue()
    text = replace_object(text, spatial_handle, [
        "SPATIAL_FILTER", (100, "AcDbFilter"), (100, "AcDbSpatialFilter"), (70, 4),
        (10, 5.0), (20, 5.0), (10, 30.0), (20, 2.0), (10, 25.0), (20, 35.0), (10, 2.0), (20, 25.0),
        (210, 0.0), (220, 0.0), (230, 1.0), (11, 0.0), (21, 0.0), (31, 0.0), (71, 1), (72, 0), (73, 0)]
        + [(40, v) for v in (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)] * 2)
    text = insert_before_endsec(text, "CLASSES", [
        (0, "CLASS"), (1, "SPATIAL_FILTER"), (2, "AcDbSpatialFilter"), (3, "ObjectDBX Classes"), (90, 0),
        (280, 0), (281, 0)])
    seed(text.encode("utf-8"))
    # Small drawings (each well under the target's 32 KB, so that libFuzzer takes it whole) of
    # what the drawings above show only past that size, and of what no seed showed: the texts
    # of a complex linetype; a block reference clipped by a boundary of many points (its items
    # painted as a group through the region in a picture), and one clipped inverted (the hole
    # in the filter's ACAD_INVERTEDCLIP_ROUNDTRIP); dashes longer than a page description takes
    # and points among strokes enough for the writer's own streams; layouts naming a device file
    # that cannot be read and one that is missing.
    def small(doc, edit=None):
        stream = io.StringIO()
        doc.write(stream)
        text = stream.getvalue()
        if edit:
            text = edit(text)
        data = text.encode("utf-8")
        assert len(data) < 32768, len(data)
        seed(data)

    def with_xdictionary(text, handle, xdict):
        # The extension dictionary's groups of an object, after its handle.
        at = text.index("  5\n%s\n" % handle) + len("  5\n%s\n" % handle)
        return text[:at] + "102\n{ACAD_XDICTIONARY\n360\n%s\n102\n}\n" % xdict + text[at:]

    def clipped_by(msp, doc, name, ring, inverted_hole=None):
        block = doc.blocks.new(name)
        for k in range(8):
            block.add_line((0, k * 5), (40, k * 5 + 3), dxfattribs={"color": k + 1})
        block.add_circle((20, 20), 15)
        ref = msp.add_blockref(name, (10, 10))
        spatial = ref.new_extension_dict().dictionary.add_new_dict("ACAD_FILTER", hard_owned=True).add_xrecord("SPATIAL")
        xdict = None
        if inverted_hole:
            holder = spatial.new_extension_dict().dictionary
            hole = holder.add_xrecord("ACAD_INVERTEDCLIP_ROUNDTRIP")
            hole.reset([(10, (x, y, 0.0)) for x, y in inverted_hole])
            xdict = holder.dxf.handle
        body = ["SPATIAL_FILTER", (100, "AcDbFilter"), (100, "AcDbSpatialFilter"), (70, len(ring))]
        for x, y in ring:
            body += [(10, x), (20, y)]
        body += [(210, 0.0), (220, 0.0), (230, 1.0), (11, 0.0), (21, 0.0), (31, 0.0), (71, 1), (72, 0), (73, 0)]
        body += [(40, v) for v in (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)] * 2
        handle = spatial.dxf.handle

        def edit(text):
            text = replace_object(text, handle, body)
            if xdict:
                text = with_xdictionary(text, handle, xdict)
            return insert_before_endsec(text, "CLASSES", [
                (0, "CLASS"), (1, "SPATIAL_FILTER"), (2, "AcDbSpatialFilter"), (3, "ObjectDBX Classes"),
                (90, 0), (280, 0), (281, 0)])
        return edit

    import math
    # The texts of a complex linetype.
    doc = ezdxf.new("R2000")
    doc.linetypes.new("GASLINE", dxfattribs={
        "description": "Gas ----GAS----GAS----", "length": 1.1,
        "pattern": 'A,.5,-.2,["GAS",STANDARD,S=.1,R=0.0,X=-0.1,Y=-.05],-.25'})
    doc.modelspace().add_line((0, 30), (100, 30), dxfattribs={"linetype": "GASLINE", "ltscale": 10})
    doc.modelspace().add_lwpolyline([(0, 0), (50, 20), (100, 0)], dxfattribs={"linetype": "GASLINE", "ltscale": 5})
    small(doc)
    # A block clipped by a ring of 300 points (a picture paints its items as a group).
    doc = ezdxf.new("R2000")
    ring = [(20 + 18 * math.cos(k * math.pi / 150), 20 + 18 * math.sin(k * math.pi / 150)) for k in range(300)]
    small(doc, clipped_by(doc.modelspace(), doc, "MANY", ring))
    # A block clipped inverted: the filter's boundary around it, the hole in its xrecord.
    doc = ezdxf.new("R2000")
    small(doc, clipped_by(doc.modelspace(), doc, "INVERTED", [(-100, -100), (200, -100), (200, 200), (-100, 200)],
                          [(5, 5), (30, 5), (30, 30), (5, 30)]))
    # Dashes longer than a page description takes and points (paths of one point), among
    # strokes enough for the writer's own streams and a text.
    doc = ezdxf.new("R2000")
    doc.linetypes.new("LONG", dxfattribs={"description": "long", "length": 10000001.0,
                                          "pattern": [10000001.0, 10000000.0, -1.0]})
    msp = doc.modelspace()
    # Plotted by the window 0,0 to 100,100 the layout stores: the lines' gaps lie in it.
    model = doc.layouts.get("Model").dxf_layout.dxf
    model.plot_window_x1, model.plot_window_y1, model.plot_window_x2, model.plot_window_y2 = 0, 0, 100, 100
    model.plot_type = 4
    msp.add_line((-9999950, 20), (100, 25), dxfattribs={"linetype": "LONG"})
    msp.add_lwpolyline([(-9999940, 40), (100, 45), (50, 60)], dxfattribs={"linetype": "LONG"})
    for k in range(30):
        msp.add_lwpolyline([(k * 3, (j % 2) * 3) for j in range(10)], dxfattribs={"color": k % 7 + 1})
    msp.add_text("long", dxfattribs={"height": 2}).set_placement((40, 10))
    for k in range(5):
        msp.add_point((k * 20 + 5, 50))
    small(doc)
    # Layouts naming a damaged device file and a missing one.
    doc = ezdxf.new("R2000")
    doc.modelspace().add_line((0, 0), (100, 60))
    doc.layouts.get("Model").dxf_layout.dxf.plot_configuration_file = "Broken.pc3"
    doc.layouts.get("Layout1").dxf_layout.dxf.plot_configuration_file = "Gone.pc3"
    small(doc)
    doc = ezdxf.new("R12")
    doc.modelspace().add_line((0, 0), (10, 10))
    doc.modelspace().add_text("R12").set_placement((1, 1))
    text = io.StringIO()
    doc.write(text)
    seed(text.getvalue().encode("cp1252"))
else:
    sys.exit("no seeds for " + target)
