#!/bin/sh
# Builds a site of 1,000,000 persons (about 3 minutes and 3 GB) in a temporary folder, runs the
# person search benchmark on it with the query plans, and deletes the site again.
#
# Usage: bench/person-search.sh [build] [persons]
set -eu

build=${1:-build}
persons=${2:-1000000}
site=$(mktemp -d)
trap 'rm -rf "$site"' EXIT
# The search logs nobody in: the generated passwords go unread.
"$build/site/zudaruvu-site" init "$site/site" --persons "$persons" --seed 1 >/dev/null
"$build/bench/bench_person_search" "$site/site" --plan
