"""Cuts drawings into small seed files for the reader's fuzz target: each
entity of the entities section, each block (with a reference to it) and
each object of the objects section becomes a drawing of its own, with the
tables of the drawing it came from.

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
    print(f"{n} seeds in {out_dir}")


if __name__ == "__main__":
    main()
