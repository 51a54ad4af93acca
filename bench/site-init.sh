#!/bin/sh
# Times "zudaruvu-site init" of a large site (1,000,000 persons with proportional businesses,
# vehicles and vessels) and of one a tenth of its size, and prints rows per second and peak
# memory; the ratio of the two peaks shows whether memory stays flat as the site grows. Then
# times the persons' duplicates query on the large site.
#
# Usage: bench/site-init.sh [path/to/zudaruvu-site] [persons]
# Needs GNU time (Debian package "time") for the peak memory.
set -eu

tool=${1:-build/site/zudaruvu-site}
large=${2:-1000000}
small=$((large / 10))
if [ ! -x /usr/bin/time ]; then
    echo "bench/site-init.sh needs /usr/bin/time: apt-get install -y --no-install-recommends time" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The site's ADMIN password from a file only its owner reads (POSIX sh has no here-strings).
(umask 077 && echo BENCH12345 >"$work/password")

# Prints "seconds peak-kB rows" of one init.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$tool" init "$work/site" --persons "$1" --seed 1 \
        --password-file "$work/password" >"$work/out" 2>/dev/null
    rows=$(sed -n 's/.*tables filled, \([0-9]*\) rows/\1/p' "$work/out" | awk '{ s += $1 } END { print s }')
    echo "$(cat "$work/time") $rows"
}

report() {
    awk -v label="$1" -v s="$2" -v kb="$3" -v rows="$4" 'BEGIN {
        printf "%-28s %8.1f s %12d rows %10.0f rows/s %8.1f MB peak\n", label, s, rows, rows / s, kb / 1024 }'
}

set -- $(measure "$small")
small_seconds=$1 small_kb=$2
report "init, $small persons" "$1" "$2" "$3"
rm -rf "$work/site"
set -- $(measure "$large")
report "init, $large persons" "$1" "$2" "$3"
awk -v a="$small_kb" -v b="$2" -v t1="$small_seconds" -v t2="$1" 'BEGIN {
    printf "peak memory ratio %.2f for 10x the persons; time ratio %.1f\n", b / a, t2 / t1 }'

query="SELECT DISTINCT ISNULL(M1.ECSOID, '') AS ECSOID, M1.DOB FROM MNI M1 (READUNCOMMITTED) INNER JOIN MNI M2 (READUNCOMMITTED)
ON M2.UNIQUEKEY <> M1.UNIQUEKEY AND ISNULL(M1.LNAME, '') = ISNULL(M2.LNAME, '') AND ISNULL(M1.FNAME, '') = ISNULL(M2.FNAME, '')
AND ISNULL(M1.MNAME, '') = ISNULL(M2.MNAME, '') AND ISNULL(M1.RACE, '') = ISNULL(M2.RACE, '') AND ISNULL(M1.SEX, '') = ISNULL(M2.SEX, '')
AND ISNULL(M1.DOB, 0) = ISNULL(M2.DOB, 0) AND NOT (M1.DOB IS NULL)
WHERE ISNULL(M1.LNAME, '') <> '' AND ISNULL(M1.FNAME, '') <> '' AND ISNULL(M1.SEX, '') <> '' AND ISNULL(M1.RACE, '') <> '' AND ISNULL(M1.DOB, 0) <> 0"
/usr/bin/time -f "%e" -o "$work/time" "$tool" query "$work/site" --db MNI "$query" >"$work/rows"
echo "persons' duplicates query: $(($(wc -l <"$work/rows") - 1)) rows in $(cat "$work/time") s"
