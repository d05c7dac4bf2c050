#!/usr/bin/env bash
# Prints what each failed test printed (each failed GoogleTest case in it, then its end), from a
# CTest log (Testing/Temporary/LastTest.log), and their names last: with many tests running at
# once, a failure's own output would otherwise be far up in the run's output, where a report that
# keeps only its end loses it.
# usage: failed-output.sh LOG [LINES]
set -euo pipefail
log=$1
lines=${2:-80}
awk -v keep="$lines" '
function show(from, to,    i) {
    for (i = (to - from > keep ? to - keep : from); i < to; i++)
        print out[i]
}
/^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); next }
/^Output:$/ { reading = 1; n = 0; blocks = 0; start = 0; next }
/^<end of output>$/ { reading = 0; next }
reading {
    out[n] = substr($0, 1, 400)
    # A suite runs many tests: what each failed one printed, from its start to its verdict.
    if (out[n] ~ /^\[ RUN      \] /)
        start = n
    if (out[n] ~ /^\[  FAILED  \] .* \([0-9]+ ms\)$/) {
        from[++blocks] = start
        to[blocks] = n + 1
    }
    n++
    next
}
/^Test (Failed|Not Run)|^Test .*(Timeout|Exception)/ {
    failed[++f] = name
    print "==== What the failed test " name " printed:"
    for (b = 1; b <= blocks; b++)
        show(from[b], to[b])
    # A crash or a time-out ends without a verdict: the end of the output shows it.
    print "---- its last lines:"
    show(blocks ? to[blocks] : 0, n)
    print ""
}
END {
    if (f) {
        print "==== Failed tests:"
        for (i = 1; i <= f; i++)
            print "  " failed[i]
    }
}' "$log"
