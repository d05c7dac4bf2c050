#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the repository differs from .clang-format.
# `tools/check-format.sh --fix` rewrites the differing files in place.
# clang-format 14 is the one that tools/deps.sh installs: another version lays some lines out
# otherwise, so the check asks for that one by name.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || true)
if [ -z "$formatter" ]; then
    echo "clang-format-14 is missing: run tools/deps.sh" >&2
    exit 1
fi
mapfile -t sources < <(find Kavlo bench tests -type f \( -name '*.cpp' -o -name '*.h' \) \
    -not -path 'tests/fixtures/*' | sort)
if [ "${1:-}" = --fix ]; then
    printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 40 "$formatter" -i
    exit 0
fi
differing=$(printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 40 sh -c '
    for f; do "$0" "$f" | cmp -s - "$f" || echo "$f"; done' "$formatter")
if [ -n "$differing" ]; then
    echo "These sources differ from .clang-format (tools/check-format.sh --fix mends them):"
    echo "$differing" | sort
    exit 1
fi
echo "${#sources[@]} sources follow .clang-format"
