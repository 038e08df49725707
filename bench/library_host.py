"""Large libraries in the host program: the time cadhost takes to start with
the module and close again (the frame library is read at start-up and read
and written again at unload), and the time of the stamp and signature
library managers opened and confirmed (command 13 and command 6, OK), with
libraries made here of the given sizes.

usage: library_host.py [--build build/bench] [--frames 20000 50000]
                       [--stamps 60000] [--signs 60000] [--work DIR]
The build folder must hold bin/cadhost and bin/KX_RodozAzad2025.arx.
Not part of make test.
"""

import argparse
import os
import shutil
import struct
import subprocess
import tempfile
import time

VERSION = 20240426
DATA = "sandbox/C/Users/user/AppData/Roaming/Korvix"


def frame_library(count):
    """A frame library of `count` definitions, as the module writes it."""
    lines = [str(VERSION), str(count)]
    for i in range(count):
        lines += ["<><", "TK-%06d" % ((i * 7919) % count), "A_B_T_C", "0", "1", "297", "210"]
        lines += ["-210", "-148.5", "210", "148.5"]  # the frame range
        lines += ["100", "-140", "200", "-120"] + ["0"] * 20  # field A, then B-F not entered
        lines += ["0"] * 12  # three stamp ranges
        lines += ["2", "1"] + ["0"] * 4 + ["0"] + ["0"] * 4
    lines += ["Standard", "Korvix_EN.shx", "Korvix_HZ.shx", "300", "0.8", "1", "300", "0.8", "256", "0", "1",
              "Continuous", "-3", "1", "1000", "3", "900", "2300", "9850", "3", "0", "1", "3", "0", "<><", "1",
              "_", "2", "0", "0", "0", "0", "0", "0", "A_B_T_C", "+", "0", "0"]
    return ("\r\n".join(lines) + "\r\n").encode()


def stamp_library(count):
    out = [struct.pack("<iii", VERSION, 0, count)]
    for i in range(count):
        name = ("章*?*%d" % ((i * 7919) % count)).encode("utf-16-le")
        out.append(struct.pack("<ii", VERSION, 8) + b"\x89PNG\r\n\x1a\n" + struct.pack("<i", len(name) // 2)
                   + name + struct.pack("<ddiiii", 62.0, 28.0, 0, 20250212, 0, 1))
    return b"".join(out)


def sign_library(count):
    lines = [str(VERSION), "0", str(count)]
    for i in range(count):
        lines += [str(VERSION), "1", str(VERSION), "1", "3", "-1   -1", "1   -1", "0   1", "2", "2",
                  str((i * 7919) % count + 1), "签*?*%d" % ((i * 7919) % count), "0", "0", "0", "0", "1"]
    return ("\r\n".join(lines) + "\r\n").encode("gbk")


def run(build, work, script, ui):
    with open(os.path.join(work, "script.txt"), "w") as f:
        f.write(script)
    with open(os.path.join(work, "ui.txt"), "w") as f:
        f.write(ui)
    bindir = os.path.abspath(os.path.join(build, "bin"))
    start = time.monotonic()
    subprocess.run([os.path.join(bindir, "cadhost"), "--root", os.path.join(work, "sandbox"), "--drive",
                    "B=" + bindir, "--load", "B:\\KX_RodozAzad2025.arx", "--script",
                    os.path.join(work, "script.txt"), "--ui", os.path.join(work, "ui.txt"), "--log",
                    os.path.join(work, "log.txt")], check=False, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--frames", type=int, nargs="*", default=[20000, 50000])
    parser.add_argument("--stamps", type=int, nargs="*", default=[60000])
    parser.add_argument("--signs", type=int, nargs="*", default=[60000])
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="lumeta_library_host_")
    shutil.rmtree(os.path.join(work, "sandbox"), ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    run(args.build, work, "", "")  # the first start makes the sandbox and its data folder
    data = os.path.join(work, DATA)

    def put(name, data_bytes):
        with open(os.path.join(data, name), "wb") as f:
            f.write(data_bytes)

    print("%-40s %10s" % ("run", "seconds"))
    for count in args.frames:
        put("ZUzuz_TK.tk", frame_library(count))
        print("%-40s %10.2f" % ("start and close, %d frame definitions" % count, run(args.build, work, "", "")))
    put("ZUzuz_TK.tk", frame_library(0))
    for count in args.stamps:
        put("Stamp.kxlib2", stamp_library(count))
        print("%-40s %10.2f" % ("start and close, %d stamps" % count, run(args.build, work, "", "")))
        put("Stamp.kxlib2", stamp_library(count))
        print("%-40s %10.2f" % ("command 13 and OK, %d stamps" % count,
                                run(args.build, work, "KX_RodozAzad_13\n", "dialog 824\n  click 1\nend\n")))
    for count in args.signs:
        put("Sign.kxlib1", sign_library(count))
        print("%-40s %10.2f" % ("start and close, %d signatures" % count, run(args.build, work, "", "")))
        print("%-40s %10.2f" % ("command 6 and OK, %d signatures" % count,
                                run(args.build, work, "KX_RodozAzad_6\n", "dialog 823\n  click 1\nend\n")))


if __name__ == "__main__":
    main()
