#!/usr/bin/env bash
# Builds the libFuzzer target of the property-list reader with clang and runs it for a while.
#   tools/fuzz-plist.sh [SECONDS]      (default 60)
# Seeds are small binary and XML lists written by python's plistlib; findings go to
# build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/plist-corpus" "$out/crashes"
python3 - "$out/plist-corpus" <<'PY'
import datetime, plistlib, sys
v = {"b": True, "i": -3, "big": 2**40, "r": 0.5, "s": "Año", "d": b"\x00\xff",
     "t": datetime.datetime(2026, 3, 4, 5, 6, 7), "l": [1, "a", [], {}]}
for name, fmt in (("seed.bplist", plistlib.FMT_BINARY), ("seed.xml", plistlib.FMT_XML)):
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(plistlib.dumps(v, fmt=fmt))
PY
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC \
    -IKavlo $(pkg-config --cflags Qt6Core) \
    tests/fuzz/PropertyListFuzz.cpp Kavlo/platform/plist/PropertyList.cpp \
    $(pkg-config --libs Qt6Core) -o "$out/plist-fuzz"
"./$out/plist-fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=5 \
    -artifact_prefix="$out/crashes/" "$out/plist-corpus"
