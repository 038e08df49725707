#!/bin/bash
# Builds one fuzz target with clang's libFuzzer under the address and
# undefined-behaviour sanitizers (the libraries it links are built with
# coverage in build/fuzz) and runs it, seeded on first use. Not part of make test.
# usage: fuzz/run.sh TARGET [SECONDS=300] [JOBS=1]
# TARGET: dxf_read drawing_plot drawing_clone plot_cut picture tk_library sign_library stamp_library config
#         drawing_entries plot_files scripts merge_list merge_pdf (fuzz/TARGET_fuzz.cpp; README.md says
#         what each reads)
# Findings land in build/fuzz/TARGET/ (crash-*, timeout-*, oom-*); the corpus grows in
# build/fuzz/TARGET/corpus. FUZZ_KEEP_GOING=1 runs on past findings (see below).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
target=${1:?usage: fuzz/run.sh TARGET [SECONDS] [JOBS]}
secs=${2:-300}
jobs=${3:-1}
[ -f "$root/fuzz/${target}_fuzz.cpp" ] || { echo "no fuzz target $target" >&2; exit 2; }
mkdir -p "$build"

# What each target links besides the platform libraries, and its longest input.
libs=(-lcad -los)
targets=(cad)
maxlen=4096
timeout=20
extra=()
std=c++20
case $target in
dxf_read | drawing_clone) maxlen=16384; extra=(-dict="$root/fuzz/dxf.dict") ;;
plot_cut) maxlen=8192 ;;
# A plot may generate its whole budget of geometry, which takes a while in this build.
drawing_plot) maxlen=32768; timeout=120; libs=(-lcad -los -ljpeg -lz); extra=(-dict="$root/fuzz/dxf.dict") ;;
picture) targets=(os); libs=(-los); maxlen=16384 ;;
tk_library | sign_library | stamp_library | config | drawing_entries)
    targets=(lumeta_plugin); libs=("$build/lib/liblumeta_plugin.a" -lxl -lui -lcad -los) ;;
plot_files) ;;
scripts) targets=(tool_session); libs=("$build/lib/libtool_session.a" -lui -lcad -los) ;;
# qpdf's headers do not build with clang in C++20 (a vector of an incomplete type).
merge_list) targets=(os); libs=(-los $(pkg-config --libs libqpdf)); std=c++17 ;;
merge_pdf) targets=(os); libs=(-los $(pkg-config --libs libqpdf)); std=c++17; maxlen=8192
    extra=(-dict="$root/fuzz/pdf.dict") ;;
esac

# Two targets started together share the build folder: one builds at a time.
flock "$build/.build-lock" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMETA_SANITIZE=ON -DLUMETA_TESTS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
flock "$build/.build-lock" cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-3}" --target "${targets[@]}"
mkdir -p "$build/$target"
clang++ -std=$std -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/platform" -I"$root/plugin" -I"$root/tools/session" -I"$root/tests" -I"$root/tests/cad" -I"$root/fuzz" \
    $(pkg-config --cflags libqpdf) -DPOINTERHOLDER_TRANSITION=4 \
    -DLUMETA_FIXTURES="\"$root/tests/fixtures\"" -DLUMETA_SOURCE_DIR="\"$root\"" -DLUMETA_RES_DIR="\"$root/plugin/res\"" \
    "$root/fuzz/${target}_fuzz.cpp" -L"$build/bin" "${libs[@]}" -Wl,-rpath,"$build/bin" -o "$build/$target/${target}_fuzz"

corpus=$build/$target/corpus
if [ ! -d "$corpus" ]; then
    if [ "$target" = dxf_read ] || [ "$target" = drawing_plot ] || [ "$target" = drawing_clone ]; then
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
        if [ "$target" = drawing_plot ]; then /usr/bin/python3 "$root/fuzz/target_seeds.py" "$target" "$corpus" "$root"; fi
    elif [ "$target" = picture ]; then
        # PNGs and JPEGs of every kind, made with libpng and libjpeg (the JPEGs by the tests' encoder).
        clang++ -std=c++20 -O1 -I"$root/tests" "$root/fuzz/picture_seeds.cpp" -lpng -ljpeg -lz \
            -o "$build/picture/picture_seeds"
        mkdir -p "$corpus"
        "$build/picture/picture_seeds" "$corpus"
    elif [ "$target" = plot_cut ]; then
        # Its seeds are the scenes in fuzz/seeds/plot_cut.
        mkdir -p "$corpus"
    else
        /usr/bin/python3 "$root/fuzz/target_seeds.py" "$target" "$corpus" "$root"
    fi
    # Whole inputs kept as seeds (drawings that once changed from save to save, say).
    if [ -d "$root/fuzz/seeds/$target" ]; then cp "$root/fuzz/seeds/$target"/* "$corpus"/; fi
fi
cd "$build/$target"
# One job runs in this process (its statistics on standard error); more run as workers
# with their output in fuzz-N.log. With FUZZ_KEEP_GOING=1 the run goes on past its findings
# (libFuzzer's fork mode on JOBS processes), each saved as above.
if [ -n "${FUZZ_KEEP_GOING:-}" ]; then
    extra+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
elif [ "$jobs" -gt 1 ]; then
    extra+=(-jobs="$jobs" -workers="$jobs")
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "./${target}_fuzz" -max_total_time="$secs" \
    -max_len="$maxlen" -timeout="$timeout" -rss_limit_mb=3072 "${extra[@]}" -print_final_stats=1 "$corpus"
