#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-test/, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
if [ ! -f build-test/build.ninja ]; then
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVLO_SANITIZE=ON >/dev/null
fi
cmake --build build-test
cd build-test
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
if [ $status -ne 0 ]; then
    ../tools/failed-output.sh Testing/Temporary/LastTest.log
fi
exit $status
