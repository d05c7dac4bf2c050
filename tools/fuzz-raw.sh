#!/usr/bin/env bash
# Builds the libFuzzer target of the RAW preview scan with clang and runs it for a while.
#   tools/fuzz-raw.sh [SECONDS]      (default 60)
# Seeds are the sample files of tests/fixtures; findings go to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus" "$out/crashes"
cp -n tests/fixtures/exiftool/* tests/fixtures/raw-with-preview/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC \
    -IKavlo $(pkg-config --cflags Qt6Core) \
    tests/fuzz/RawPreviewFuzz.cpp Kavlo/imaging/RawPreview.cpp Kavlo/imaging/JpegStream.cpp \
    $(pkg-config --libs Qt6Core) -o "$out/raw-preview-fuzz"
"./$out/raw-preview-fuzz" -max_total_time="$seconds" -max_len=1048576 -timeout=5 \
    -artifact_prefix="$out/crashes/" "$out/corpus"
