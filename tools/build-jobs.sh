#!/usr/bin/env bash
# Prints how many compile jobs to run at once: one per processor, but no more than the memory free
# now holds. A sanitized, optimised compile of one batch of sixteen test files takes up to about
# 2 GB, so a machine whose memory is taken by another build gets fewer jobs rather than a compiler
# killed for want of memory.
#   tools/build-jobs.sh [MEGABYTES_PER_JOB]      (default 2048)
set -euo pipefail
per_job=${1:-2048}
cores=$(nproc)
available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
jobs=$(( available / per_job ))
(( jobs > cores )) && jobs=$cores
(( jobs < 1 )) && jobs=1
echo "$jobs"
