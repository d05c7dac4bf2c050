#!/usr/bin/env bash
# Installs what is missing, builds everything optimised as run.sh builds Kavlo (RelWithDebInfo),
# with AddressSanitizer and UndefinedBehaviorSanitizer, in build-test/, and runs every test.
# The tests run on the code as it ships: a fault that only optimisation brings out fails them.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh

# What build-test/ is configured with. A tree configured otherwise (an older Debug one) is
# configured again, which rebuilds what the change touches.
settings=(CMAKE_BUILD_TYPE=RelWithDebInfo KAVLO_SANITIZE=ON)
configure=0
if [ ! -f build-test/build.ninja ]; then
    configure=1
else
    for setting in "${settings[@]}"; do
        name=${setting%%=*}
        if [ "$(sed -n "s/^$name:[A-Z]*=//p" build-test/CMakeCache.txt)" != "${setting#*=}" ]; then
            configure=1
        fi
    done
fi
if [ $configure -eq 1 ]; then
    cmake -S . -B build-test -G Ninja "${settings[@]/#/-D}" >/dev/null
fi
# As many compile jobs as the processors and the free memory allow (tools/build-jobs.sh).
cmake --build build-test --parallel "$(./tools/build-jobs.sh)"
cd build-test
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
if [ $status -ne 0 ]; then
    ../tools/failed-output.sh Testing/Temporary/LastTest.log
fi
exit $status
