"""Cuts drawings into small seed files for the reader's fuzz target: each
entity of the entities section, each block (with a reference to it) and
each object of the objects section becomes a drawing of its own, with the
tables of the drawing it came from. A few small drawings of damage the
fixtures lack (see crafted) follow them.

usage: make_seeds.py OUT_DIR DRAWING.dxf...
"""

import os
import sys


def pairs(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    lines = [l.rstrip(b"\r") for l in lines]
    return [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def objects(ps):
    """Objects by section: {section: [[pairs of one object], ...]}."""
    out, section, current = {}, None, None
    for k, (code, value) in enumerate(ps):
        if code == b"0":
            if value == b"SECTION":
                section = ps[k + 1][1].strip() if k + 1 < len(ps) else b""
                current = None
                continue
            if value in (b"ENDSEC", b"EOF"):
                section, current = None, None
                continue
            current = [(code, value)]
            out.setdefault(section, []).append(current)
        elif current is not None:
            current.append((code, value))
    return out


def text(ps):
    return b"".join(c + b"\n" + v + b"\n" for c, v in ps)


def section(name, body):
    return b"0\nSECTION\n2\n" + name + b"\n" + body + b"0\nENDSEC\n"


def crafted():
    """Small drawings of damage the fixtures lack: tables and multileaders that reach their own
    block, and proxy graphics whose records state more than they hold."""
    def g(code, value):
        return b"%d\n%s\n" % (code, value)
    records = (g(0, b"TABLE") + g(2, b"BLOCK_RECORD") + g(0, b"BLOCK_RECORD") + g(5, b"1F") +
               g(2, b"*Model_Space") + g(0, b"BLOCK_RECORD") + g(5, b"20") + g(2, b"A") + g(0, b"ENDTAB"))
    table = (g(0, b"ACAD_TABLE") + g(100, b"AcDbEntity") + g(8, b"0") + g(100, b"AcDbBlockReference") +
             g(2, b"*Model_Space") + g(10, b"0") + g(20, b"0") + g(30, b"0"))
    def multileader(handle):
        return (g(0, b"MULTILEADER") + g(100, b"AcDbEntity") + g(8, b"0") + g(300, b"CONTEXT_DATA{") +
                g(296, b"1") + g(341, handle) + g(15, b"0") + g(25, b"0") + g(35, b"0") + g(301, b"}"))
    mesh = b"0000000000000000" + b"100000000800000000000000FFFFFFFF"
    proxy = g(0, b"ACME_BOX") + g(100, b"AcDbEntity") + g(8, b"0") + g(92, b"24") + g(310, mesh)
    block_a = (g(0, b"BLOCK") + g(2, b"A") + g(10, b"0") + g(20, b"0") + multileader(b"20") + g(0, b"ENDBLK"))
    return [
        (b"", b"", table),
        (records, b"", multileader(b"1F") * 3),
        (records, block_a, g(0, b"INSERT") + g(2, b"A")),
        (b"", b"", proxy),
    ]


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    n = 0
    for path in sys.argv[2:]:
        objs = objects(pairs(path))
        header = section(b"HEADER", b"9\n$ACADVER\n1\nAC1032\n")
        tables = section(b"TABLES", b"".join(text(o) for o in objs.get(b"TABLES", [])))
        seeds = [section(b"ENTITIES", text(o)) for o in objs.get(b"ENTITIES", [])]
        blocks, current = [], []
        for o in objs.get(b"BLOCKS", []):
            current += o
            if o[0][1] == b"ENDBLK":
                name = next((v for c, v in current if c == b"2"), b"")
                seeds.append(section(b"BLOCKS", text(current)) + section(b"ENTITIES", b"0\nINSERT\n2\n" + name + b"\n"))
                current = []
        seeds += [section(b"OBJECTS", text(o)) for o in objs.get(b"OBJECTS", [])]
        for s in seeds:
            body = header + (tables if len(tables) < 4000 else b"") + s + b"0\nEOF\n"
            with open(os.path.join(out_dir, f"seed_{n:04d}.dxf"), "wb") as f:
                f.write(body)
            n += 1
    header = section(b"HEADER", b"9\n$ACADVER\n1\nAC1032\n")
    for tables, blocks, entities in crafted():
        body = header + (section(b"TABLES", tables) if tables else b"")
        body += (section(b"BLOCKS", blocks) if blocks else b"") + section(b"ENTITIES", entities) + b"0\nEOF\n"
        with open(os.path.join(out_dir, f"seed_{n:04d}.dxf"), "wb") as f:
            f.write(body)
        n += 1
    print(f"{n} seeds in {out_dir}")


if __name__ == "__main__":
    main()
