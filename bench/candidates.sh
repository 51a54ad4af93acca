#!/bin/sh
# The candidate finder on a site of 100,000 and one of 1,000,000 persons (with proportional
# businesses, vehicles and vessels): time, pairs compared, time per pair, peak memory, and the
# quality of the candidates against the planted truth. A site folder given is used as it is.
#
# Usage: bench/candidates.sh [build-dir] [persons] [site]
# Needs GNU time (Debian package "time") for the peak memory; a new 1,000,000-person site takes
# about 3 minutes and 3 GB of disk, and is deleted afterwards.
set -eu

build=${1:-build}
persons=${2:-1000000}
site=${3:-}
if [ ! -x /usr/bin/time ]; then
    echo "bench/candidates.sh needs /usr/bin/time: apt-get install -y --no-install-recommends time" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(umask 077 && echo BENCH12345 >"$work/password")

if [ -z "$site" ]; then
    site="$work/site"
    "$build/site/zudaruvu-site" init "$site" --persons "$persons" --seed 1 --password-file "$work/password" >/dev/null
fi
echo "100,000 persons (built by the benchmark):"
"$build/bench/bench_candidates"
echo "the site in $site:"
/usr/bin/time -f "peak memory %M kB, %e s in all" "$build/bench/bench_candidates" "$site"
