# Prints, for each drawing file given (ASCII DXF), every pointer group and extended-data handle
# (1005) that names a handle the file does not hold, one line each ("dangling <code> <handle>
# in <type> <its handle>"), then ezdxf's audit as "audit <errors>". Groups 320-329 keep handles
# as they stand and are not looked at. Run with /usr/bin/python3.
import sys

import ezdxf


def pairs(path):
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines()
    for i in range(0, len(lines) - 1, 2):
        yield int(lines[i].strip()), lines[i + 1].strip()


def is_pointer(code):
    return 330 <= code <= 369 or 390 <= code <= 399 or 480 <= code <= 481 or code == 1005


for path in sys.argv[1:]:
    records = []  # (type, handle, groups)
    handles = set()
    section = None
    for code, value in pairs(path):
        if code == 0:
            records.append([value, None, []])
            continue
        if code == 2 and records and records[-1][0] == "SECTION":
            section = value
        if not records:
            continue
        if code in (5, 105) and records[-1][1] is None and section != "HEADER":
            records[-1][1] = value.upper()
            handles.add(value.upper())
        records[-1][2].append((code, value))
    for kind, own, groups in records:
        for code, value in groups:
            if is_pointer(code) and value.upper() not in handles and value.strip("0") != "":
                print("dangling", code, value, "in", kind, own)
    print("audit", len(ezdxf.readfile(path).audit().errors))
