#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-test/, and runs every test.
#
# The tests are built with clang, which with the tests' precompiled header builds them in about
# half of g++'s time; a tree configured for another compiler is made again.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
if [ -f build-test/CMakeCache.txt ] \
    && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-test/CMakeCache.txt; then
    rm -rf build-test
fi
if [ ! -f build-test/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DKAVLO_SANITIZE=ON >/dev/null
fi
cmake --build build-test
cd build-test
status=0
# The sessions of the real application take the slots of tests/ctest-resources.json.
ctest --output-on-failure --parallel "$(nproc)" --resource-spec-file ../tests/ctest-resources.json \
    "$@" || status=$?
if [ $status -ne 0 ]; then
    ../tools/failed-output.sh Testing/Temporary/LastTest.log
fi
exit $status
