#!/usr/bin/env bash
# Prints the end of what each failed test printed, from a CTest log (Testing/Temporary/
# LastTest.log), and their names last: with many tests running at once, a failure's own output
# would otherwise be far up in the run's output, where a report that keeps only its end loses it.
# usage: failed-output.sh LOG [LINES]
set -euo pipefail
log=$1
lines=${2:-80}
awk -v keep="$lines" '
/^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); next }
/^Output:$/ { reading = 1; n = 0; next }
/^<end of output>$/ { reading = 0; next }
reading { out[n++] = substr($0, 1, 400); next }
/^Test (Failed|Not Run)|^Test .*(Timeout|Exception)/ {
    failed[++f] = name
    print "==== What the failed test " name " printed last:"
    for (i = (n > keep ? n - keep : 0); i < n; i++)
        print out[i]
    print ""
}
END {
    if (f) {
        print "==== Failed tests:"
        for (i = 1; i <= f; i++)
            print "  " failed[i]
    }
}' "$log"
