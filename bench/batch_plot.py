"""Batch-plot benchmark: the main job (batch to files by geometry, merged PDF)
run by cadhost on the installed package, on drawings of 10, 100 and 1,000 A3
sheets made with ezdxf (kept in the drawings folder for later runs).

For each drawing it prints the run's time (wall, and the processor time of the
host and the programs it ran, which a busy shared machine disturbs less), the peak memory of the host and of
the merge program (the merge program's own peak, read by /usr/bin/time around
it) and the merged file's size; then the time per extra sheet between the
sizes and the growth exponent of the run's time. Where librecad is installed,
the same sheet is converted by it in the same run, as 1 file and as 10 files
in one process ("librecad dxf2pdf -a -p 420x297", QT_QPA_PLATFORM=offscreen),
and the script prints its cost per extra file and our ratio to it, in wall
and in processor time.

usage: batch_plot.py [--build build/release] [--sizes 10 100 1000] [--runs 3]
                     [--work DIR]
The build folder must hold bin/cadhost and the install package (make demo, or
cmake --build BUILD --target setup_package). Not part of make test.
"""

import argparse
import math
import os
import resource
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = "/usr/bin/python3"  # Debian's interpreter, where python3-ezdxf is installed
SHEET_W, SHEET_H = 420.0, 297.0

# One A3 sheet at (x, y): its border, an inner border, a title block and a
# little drawing, the same on every sheet.
MAKE_DRAWING = r"""
import sys, ezdxf
count, out = int(sys.argv[1]), sys.argv[2]
doc = ezdxf.new("R2010")
msp = doc.modelspace()
W, H = 420.0, 297.0
columns = max(1, int(count ** 0.5 + 0.999))
for s in range(count):
    x, y = (s % columns) * 500.0, -(s // columns) * 400.0
    msp.add_lwpolyline([(x, y), (x + W, y), (x + W, y + H), (x, y + H)], close=True)
    msp.add_lwpolyline([(x + 25, y + 5), (x + W - 5, y + 5), (x + W - 5, y + H - 5), (x + 25, y + H - 5)],
                       close=True, dxfattribs={"const_width": 0.7})
    for r in range(4):
        msp.add_line((x + W - 185, y + 5 + r * 10), (x + W - 5, y + 5 + r * 10))
    msp.add_line((x + W - 185, y + 5), (x + W - 185, y + 45))
    msp.add_text("SHEET %d" % (s + 1), dxfattribs={"height": 5, "insert": (x + W - 180, y + 28)})
    msp.add_text("1:1", dxfattribs={"height": 3.5, "insert": (x + W - 180, y + 9)})
    msp.add_circle((x + 120, y + 160), 60)
    for k in range(6):
        msp.add_line((x + 220, y + 80 + k * 25), (x + 380, y + 80 + k * 25))
doc.saveas(out)
"""

SCRIPT = "KX_RodozAzad_2\n\n"
UI = """choose 0
dialog 712
check 903 1
click 1
end
file "D:\\\\out\\\\sheets.pdf"
"""


def drawing(count, folder):
    path = os.path.join(folder, f"sheets_{count}.dxf")
    if not os.path.exists(path):
        subprocess.run([PYTHON, "-c", MAKE_DRAWING, str(count), path + ".part"], check=True)
        os.rename(path + ".part", path)
    return path


def installed_sandbox(build, work):
    """A sandbox with the package installed, made once; every run copies it."""
    template = os.path.join(work, "installed")
    if os.path.isdir(template):
        return template
    package = os.path.join(build, "package")
    ui = os.path.join(ROOT, "examples", "setup.ui")
    subprocess.run([os.path.join(package, "SetUp.EXE"), "--root", template + ".part", "--drive", "E=" + package,
                    "--ui", ui, "--log", os.path.join(work, "setup.log")], check=True)
    os.rename(template + ".part", template)
    return template


def wrap_merge_program(sandbox):
    """Runs the first merge program under /usr/bin/time, so that its own peak memory is known."""
    for folder, _, files in os.walk(sandbox):
        if "Vrg2.exe" in files:
            real = os.path.join(folder, "Vrg2.real.exe")
            os.rename(os.path.join(folder, "Vrg2.exe"), real)
            peak = os.path.join(sandbox, "merge_peak_kb")
            with open(os.path.join(folder, "Vrg2.exe"), "w") as f:
                f.write(f'#!/bin/sh\nexec /usr/bin/time -q -o "{peak}" -f %M "{real}" "$@"\n')
            os.chmod(os.path.join(folder, "Vrg2.exe"), 0o755)
            return peak
    raise SystemExit("the installed merge program was not found")


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_job(build, work, path, count):
    """One run of the main job on a fresh sandbox: seconds, host peak, merge peak, merged size."""
    run = os.path.join(work, f"run_{count}")
    shutil.rmtree(run, ignore_errors=True)
    sandbox = os.path.join(run, "sandbox")
    shutil.copytree(installed_sandbox(build, work), sandbox, symlinks=True)
    merge_peak_file = wrap_merge_program(sandbox)
    drawings = os.path.join(run, "drawings")
    os.makedirs(os.path.join(drawings, "out"))
    shutil.copy(path, os.path.join(drawings, "sheets.dxf"))
    with open(os.path.join(run, "job.script"), "w") as f:
        f.write(SCRIPT)
    with open(os.path.join(run, "job.ui"), "w") as f:
        f.write(UI)
    cmd = [os.path.join(build, "bin", "cadhost"), "--root", sandbox, "--drive", "D=" + drawings,
           "--script", os.path.join(run, "job.script"), "--ui", os.path.join(run, "job.ui"),
           "--log", os.path.join(run, "transcript.txt"), "D:\\sheets.dxf"]
    start, cpu_start = time.perf_counter(), children_cpu()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    host_peak = [0]

    def watch():
        while proc.poll() is None:
            host_peak[0] = max(host_peak[0], peak_kb(proc.pid))
            time.sleep(0.02)

    watcher = threading.Thread(target=watch)
    watcher.start()
    status = proc.wait()
    seconds, cpu = time.perf_counter() - start, children_cpu() - cpu_start
    watcher.join()
    if status != 0:
        raise SystemExit(f"cadhost failed ({status}) on {count} sheets; transcript in {run}")
    merged = os.path.join(drawings, "out", "sheets.pdf")
    pages = pdf_pages(merged)
    if pages != count:
        raise SystemExit(f"{count} sheets gave {pages} merged pages; transcript in {run}")
    with open(merge_peak_file) as f:
        merge_peak = int(f.read().split()[-1])
    return seconds, host_peak[0] * 1024, merge_peak * 1024, os.path.getsize(merged), cpu


def children_cpu():
    """Processor seconds (user and system) of the waited-for children so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def pdf_pages(path):
    if not os.path.exists(path):
        return 0
    out = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    return int(out.stdout.strip() or 0)


def librecad_per_file(work, runs):
    """Seconds per extra file of librecad converting one sheet, from 1 and 10 files in one process."""
    exe = shutil.which("librecad")
    if not exe:
        return None
    folder = os.path.join(work, "librecad")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    one = drawing(1, work)
    files = []
    for k in range(10):
        files.append(os.path.join(folder, f"sheet_{k}.dxf"))
        shutil.copy(one, files[-1])
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

    def convert(names):
        best = None
        for _ in range(runs):
            start, cpu_start = time.perf_counter(), children_cpu()
            subprocess.run([exe, "dxf2pdf", "-a", "-p", "420x297", "-t", folder] + names, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            took = (time.perf_counter() - start, children_cpu() - cpu_start)
            best = took if best is None else (min(best[0], took[0]), min(best[1], took[1]))
        return best

    t1, t10 = convert(files[:1]), convert(files)
    written = [n for n in os.listdir(folder) if n.endswith(".pdf")]
    if len(written) != 10:
        print(f"librecad wrote {len(written)} of 10 files", file=sys.stderr)
    return t1, t10, ((t10[0] - t1[0]) / 9, (t10[1] - t1[1]) / 9)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--sizes", type=int, nargs="+", default=[10, 100, 1000])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=os.path.join(os.getcwd(), "bench_batch_plot"))
    a = ap.parse_args()
    build, work = os.path.abspath(a.build), os.path.abspath(a.work)
    os.makedirs(work, exist_ok=True)
    sizes = sorted(a.sizes)
    results = {}
    print(f"{'sheets':>7} {'run s':>8} {'cpu s':>8} {'s/sheet':>8} {'host MB':>8} {'merge MB':>9} {'out MB':>7} "
          f"{'merge/out':>9}")
    for n in sizes:
        path = drawing(n, work)
        runs = [run_job(build, work, path, n) for _ in range(a.runs)]
        seconds, cpu = min(r[0] for r in runs), min(r[4] for r in runs)
        host, merge, out = max(r[1] for r in runs), max(r[2] for r in runs), runs[0][3]
        results[n] = (seconds, cpu)
        print(f"{n:>7} {seconds:>8.3f} {cpu:>8.3f} {seconds / n:>8.4f} {host / 1e6:>8.1f} {merge / 1e6:>9.1f} "
              f"{out / 1e6:>7.1f} {merge / out:>9.2f}", flush=True)
    extra = None
    for lo, hi in zip(sizes, sizes[1:]):
        per = tuple((results[hi][k] - results[lo][k]) / (hi - lo) for k in range(2))
        exponent = math.log(results[hi][0] / results[lo][0]) / math.log(hi / lo)
        extra = per
        print(f"{lo:>5} -> {hi:<5} per extra sheet {per[0]:.4f} s ({per[1]:.4f} s processor), "
              f"growth exponent {exponent:.3f}")
    lc = librecad_per_file(work, a.runs)
    if lc is None:
        print("librecad is not installed: no comparison")
    else:
        t1, t10, per_file = lc
        print(f"librecad: 1 file {t1[0]:.3f} s, 10 files {t10[0]:.3f} s, per extra file {per_file[0]:.4f} s "
              f"({per_file[1]:.4f} s processor)")
        if extra is not None and per_file[0] > 0 and per_file[1] > 0:
            print(f"per extra sheet, ours / librecad's per extra file: {extra[0] / per_file[0]:.2f} "
                  f"(processor {extra[1] / per_file[1]:.2f})")


if __name__ == "__main__":
    main()
