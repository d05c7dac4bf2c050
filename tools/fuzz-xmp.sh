#!/usr/bin/env bash
# Builds the libFuzzer target of the JPEG segment walk and the XMP reading with clang and runs it
# for a while.
#   tools/fuzz-xmp.sh [SECONDS]      (default 60)
# Seeds are the JPEG and XMP samples of tests/fixtures; findings go to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/xmp-corpus" "$out/crashes"
for sample in tests/fixtures/exiftool/*.jpg tests/fixtures/exiftool/*.xmp; do
    cp -n "$sample" "$out/xmp-corpus/" 2>/dev/null || true
done
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -fPIC \
    -IKavlo $(pkg-config --cflags Qt6Core libxml-2.0) \
    tests/fuzz/JpegXmpFuzz.cpp \
    Kavlo/marks/JPEGLayout.cpp Kavlo/marks/XMPPacket.cpp Kavlo/marks/XMLNodes.cpp \
    Kavlo/marks/XMPEditing.cpp Kavlo/marks/XMPStore.cpp Kavlo/marks/IPTCData.cpp \
    Kavlo/marks/IPTCDataXMP.cpp Kavlo/marks/IPTCDataMerge.cpp Kavlo/marks/IPTCKey.cpp \
    Kavlo/marks/IPTCXMPProperty.cpp Kavlo/marks/ColorClass.cpp Kavlo/marks/XMLLimits.cpp \
    Kavlo/platform/queue/SerialQueue.cpp Kavlo/platform/queue/ThreadPriority.cpp \
    Kavlo/platform/files/AtomicFile.cpp Kavlo/platform/files/FileNames.cpp \
    Kavlo/platform/files/FolderNameIndex.cpp Kavlo/platform/files/SystemErrorText.cpp \
    Kavlo/platform/xattr/ExtendedAttributes.cpp Kavlo/platform/log/ArchivosLog.cpp \
    $(pkg-config --libs Qt6Core libxml-2.0) -o "$out/jpeg-xmp-fuzz"
"./$out/jpeg-xmp-fuzz" -max_total_time="$seconds" -max_len=262144 -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix="$out/crashes/" "$out/xmp-corpus"
