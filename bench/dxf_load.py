"""Drawing-reader benchmark: makes drawings of 10^5 and 10^6 entities with
ezdxf (make_dxf_drawing.py; kept in the drawings folder for later runs),
loads each with the stand-in's reader (the dxf_load program) and with
ezdxf's readfile, each in its own process, and prints the times, their
ratio and the peak memory of our load against the file's size.

usage: dxf_load.py DXF_LOAD_PROGRAM [--sizes 100000 1000000] [--drawings DIR] [--runs 3]
Not part of make test (make bench builds the program).
"""

import argparse
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # Debian's interpreter, where python3-ezdxf is installed

EZDXF_LOAD = """
import resource, sys, time, ezdxf
t = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
s = time.perf_counter() - t
print(len(doc.modelspace()), s, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
"""


def drawing(entities, folder):
    path = os.path.join(folder, f"drawing_{entities}.dxf")
    if not os.path.exists(path):
        print(f"making {path} with ezdxf ...", flush=True)
        subprocess.run([PYTHON, os.path.join(HERE, "make_dxf_drawing.py"), str(entities), path + ".part"], check=True)
        os.rename(path + ".part", path)
    return path


def ours(program, path):
    out = subprocess.run([program, path], check=True, capture_output=True, text=True).stdout.split()
    fields = dict(zip(out[0::2], out[1::2]))
    return int(fields["entities"]), float(fields["seconds"]), int(fields["peak_kb"]) * 1024


def ezdxf_load(path):
    out = subprocess.run([PYTHON, "-c", EZDXF_LOAD, path], check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]), float(out[1]), int(out[2]) * 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--sizes", type=int, nargs="+", default=[100000, 1000000])
    ap.add_argument("--drawings", default=os.path.join(os.getcwd(), "bench_drawings"))
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    os.makedirs(a.drawings, exist_ok=True)
    print(f"{'entities':>9} {'file MB':>8} {'ours s':>8} {'ezdxf s':>8} {'ratio':>6} {'peak MB':>8} {'peak/file':>9}")
    for n in a.sizes:
        path = drawing(n, a.drawings)
        size = os.path.getsize(path)
        runs = [ours(a.program, path) for _ in range(a.runs)]
        count, seconds, peak = min(runs, key=lambda r: r[1])
        ez_count, ez_seconds, ez_peak = ezdxf_load(path)
        if count != ez_count:
            print(f"entity counts differ: ours {count}, ezdxf {ez_count}", file=sys.stderr)
        print(f"{n:>9} {size / 1e6:>8.1f} {seconds:>8.3f} {ez_seconds:>8.2f} {ez_seconds / seconds:>6.1f} "
              f"{peak / 1e6:>8.1f} {peak / size:>9.2f}", flush=True)


if __name__ == "__main__":
    main()
