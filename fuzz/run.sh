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
    mkdir -p "$corpus"
    find "$root/tests/fixtures" -name '*.dxf' -exec cp {} "$corpus/" \;
    /usr/bin/python3 -c 'import ezdxf, sys; ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2], fmt="bin")' \
        "$root/tests/fixtures/cad/all_entities.dxf" "$corpus/all_entities_binary.dxf" || true
fi
cd "$build"
ASAN_OPTIONS=detect_leaks=1 ./dxf_read_fuzz -max_total_time="$secs" -jobs="$jobs" -workers="$jobs" -max_len=65536 \
    -timeout=20 -rss_limit_mb=3072 -dict="$root/fuzz/dxf.dict" -print_final_stats=1 "$corpus"
