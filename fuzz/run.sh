#!/bin/bash
# Builds the drawing-reader fuzz target with clang's libFuzzer under the
# address and undefined-behaviour sanitizers and runs it, seeded with the
# fixture drawings (and a binary twin of one). Not part of make test.
# usage: fuzz/run.sh [SECONDS=300] [JOBS=2]
# Findings land in build/fuzz/ (crash-*, timeout-*); the corpus grows in build/fuzz/corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
secs=${1:-300}
jobs=${2:-2}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMETA_SANITIZE=ON -DLUMETA_TESTS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j"$jobs" --target cad
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/platform" -I"$root/tests/cad" -DLUMETA_FIXTURES="\"$root/tests/fixtures\"" \
    "$root/fuzz/dxf_read_fuzz.cpp" -L"$build/bin" -lcad -los -Wl,-rpath,"$build/bin" -o "$build/dxf_read_fuzz"
corpus=$build/corpus
if [ ! -d "$corpus" ]; then
    # Small seeds (one entity, block or object each) mutate much faster than whole drawings.
    /usr/bin/python3 "$root/fuzz/make_seeds.py" "$corpus" $(find "$root/tests/fixtures" -name '*.dxf')
    /usr/bin/python3 - "$corpus" <<'PY' || true
import sys, ezdxf
for ver in ["R12", "R2000", "R2018"]:
    doc = ezdxf.new(ver)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1, 1))
    msp.add_arc((0, 0), 2, 10, 200)
    msp.add_text("text").set_placement((1, 1))
    if ver != "R12":
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (3, 0), (3, 3)])
        msp.add_ellipse((0, 0), (3, 0), 0.5)
    doc.saveas(f"{sys.argv[1]}/binary_{ver}.dxf", fmt="bin")
PY
fi
cd "$build"
ASAN_OPTIONS=detect_leaks=1 ./dxf_read_fuzz -max_total_time="$secs" -jobs="$jobs" -workers="$jobs" -max_len=16384 \
    -timeout=20 -rss_limit_mb=3072 -dict="$root/fuzz/dxf.dict" -print_final_stats=1 "$corpus"
