#!/usr/bin/env bash
# Installs what is missing, builds Kavlo optimised in build/, and starts it (on a folder, if given).
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVLO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build build --target kavlo --parallel "$(./tools/build-jobs.sh 1024)"
exec ./build/Kavlo/kavlo "$@"
