#!/bin/sh
# Times the two big jobs of zudaruvu-merge on generated sites of 100,000 and 1,000,000
# persons (or the sizes given), per record type, and prints the numbers; nothing is asserted.
#
# Finding the groups of duplicates: "zudaruvu-merge groups" (best of three runs, with its
# peak memory) against the same duplicates query run alone in the sqlite3 shell (best of
# three), as SQLite runs it for the program: the query is taken from a run of the tool under
# ZUDARUVU_SQLITE_TRACE, and the shell opens the same database with the site's other
# databases attached under their names.
#
# The automatic merge: "zudaruvu-merge auto" on a copy of the site, with the site's merge
# configuration; the duplicates merged are the merge log's success rows. The time of the
# merge proper is the run's time less the time "groups" took. The baseline replays the same
# INSERT, UPDATE and DELETE statements with their values (and the transactions around them),
# captured by a second run under ZUDARUVU_SQLITE_TRACE on a second copy, in one SQLite
# connection without the program (bench_sqlite_replay) on a third copy. The types are merged
# one after another on each copy, in the same order.
#
# An automatic merge of a large site takes long: on sites of more than 100,000 persons each
# run is stopped (SIGTERM) after BENCH_MERGE_SECONDS seconds (default 60); setting the
# variable bounds the runs on every size, 0 never. The group being merged when the signal
# comes is rolled back with its transaction and not counted; the traced run stops likewise
# and the replay replays what it did.
#
# Usage: bench/merge-sites.sh [BUILD_DIR] [PERSONS...]
#   BUILD_DIR   the build tree (default: build)
#   PERSONS     site sizes (default: 100000 1000000); a small one makes a quick run
# Environment: BENCH_SITES folder for the sites (default BUILD_DIR/bench-sites, removed
#   afterwards; a 1,000,000-person site takes about 3 GB, and three copies of it are made),
#   BENCH_TYPES the record types (default: Names Businesses Vehicles Vessels),
#   BENCH_MERGE_SECONDS as above.
# Needs GNU time, perl and the sqlite3 shell (scripts/setup.sh installs them).
set -eu

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
sizes=${*:-100000 1000000}
types=${BENCH_TYPES:-Names Businesses Vehicles Vessels}
sites=${BENCH_SITES:-$build/bench-sites}
site_tool=$build/site/zudaruvu-site
merge_tool=$build/cli/zudaruvu-merge
replay_tool=$build/bench/bench_sqlite_replay
for tool in "$site_tool" "$merge_tool" "$replay_tool"; do
    [ -x "$tool" ] || { echo "bench/merge-sites.sh: $tool is not built" >&2; exit 2; }
done
for program in /usr/bin/time sqlite3 perl; do
    command -v "$program" >/dev/null || { echo "bench/merge-sites.sh needs $program (scripts/setup.sh)" >&2; exit 2; }
done
mkdir -p "$sites"
work=$(mktemp -d "$sites/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The last record of a trace, without its NUL.
last_record() { perl -0 -ne '$last = $_; END { $last =~ s/\0$//; print $last }' "$1"; }

# Runs a command and prints "seconds peak-kB" (the command's output goes to $work/out).
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
    tail -n 1 "$work/time"
}

# The best time and the largest peak of three runs of a command: "seconds peak-kB".
best_of_three() {
    for _ in 1 2 3; do timed "$@"; done | sort -n | awk 'NR == 1 { s = $1 } $2 > kb { kb = $2 } END { print s, kb }'
}

# Writes to file $3 the statements that attach every database of site $2 but $1 and tempdb,
# under their names, followed by the statements of file $4.
attach_site() {
    for file in "$2"/db/*.sqlite; do
        name=$(basename "$file" .sqlite)
        [ "$name" = "$1" ] || [ "$name" = tempdb ] || echo "ATTACH DATABASE '$file' AS \"$name\";"
    done >"$3"
    cat "$4" >>"$3"
}

log_count() { sqlite3 "$1/db/VAZ.sqlite" "SELECT COUNT(*) FROM ZudAruvuLog WHERE $2"; }

for persons in $sizes; do
    site=$work/site
    echo "== site of $persons persons =="
    # The password on a descriptor, from a here-document (POSIX sh has no here-string).
    set -- $(timed "$site_tool" init "$site" --persons "$persons" --seed 1 --password-fd 3 3<<PASSWORD
BENCH12345
PASSWORD
)
    echo "created in $1 s"
    if [ -n "${BENCH_MERGE_SECONDS-}" ]; then bound=$BENCH_MERGE_SECONDS
    elif [ "$persons" -gt 100000 ]; then bound=60
    else bound=0; fi

    echo "-- finding the groups of duplicates (best of 3) --"
    printf '%-11s %8s %9s %10s %9s %8s %10s\n' type groups tool-s peak-MB rows shell-s ratio
    for type in $types; do
        (cd "$site" && ZUDARUVU_SQLITE_TRACE="$work/groups.trace" "$merge_tool" groups --type "$type" >/dev/null 2>&1)
        record=$(last_record "$work/groups.trace")
        rm -f "$work/groups.trace"
        database=$(printf '%s' "$record" | head -n 1 | cut -f 1)
        printf '%s;\n' "${record#*	}" >"$work/query.sql"
        attach_site "$database" "$site" "$work/shell.sql" "$work/query.sql"
        echo "$database" >"$work/database.$type"
        set -- $(cd "$site" && best_of_three "$merge_tool" groups --type "$type")
        tool_seconds=$1 tool_kb=$2
        groups=$(wc -l <"$work/out")
        echo "$tool_seconds" >"$work/groups-seconds.$type"
        set -- $(best_of_three sqlite3 -bail "$site/db/$database.sqlite" ".read '$work/shell.sql'")
        rows=$(wc -l <"$work/out")
        awk -v t="$type" -v g="$groups" -v s="$tool_seconds" -v kb="$tool_kb" -v r="$rows" -v q="$1" 'BEGIN {
            printf "%-11s %8d %9.2f %10.1f %9d %8.2f %10.2f\n", t, g, s, kb / 1024, r, q, s / (q > 0 ? q : 0.01) }'
    done

    echo "-- automatic merge$([ "$bound" -gt 0 ] && echo ", each run stopped after $bound s") --"
    for copy in timed traced replayed; do cp -r "$site" "$work/$copy"; done
    rm -rf "$site"
    printf '%-11s %8s %7s %9s %10s %9s %10s %9s %10s %7s\n' \
        type merged failed run-s peak-MB merge-s dup/s replay-s replay/s ratio
    for type in $types; do
        database=$(cat "$work/database.$type")
        stop=""
        [ "$bound" -gt 0 ] && stop="timeout -s TERM $bound"
        before=$(log_count "$work/timed" "ErrCode = 0")
        failed_before=$(log_count "$work/timed" "ErrCode <> 0")
        set -- $(cd "$work/timed" && timed $stop "$merge_tool" auto --type "$type")
        run_seconds=$1 run_kb=$2
        merged=$(($(log_count "$work/timed" "ErrCode = 0") - before))
        failed=$(($(log_count "$work/timed" "ErrCode <> 0") - failed_before))

        traced_before=$(log_count "$work/traced" "ErrCode = 0")
        (cd "$work/traced" && ZUDARUVU_SQLITE_TRACE="$work/auto.trace" $stop "$merge_tool" auto --type "$type" \
            >/dev/null 2>&1 || true)
        traced_merged=$(($(log_count "$work/traced" "ErrCode = 0") - traced_before))
        replay=$("$replay_tool" "$work/replayed/db" "$database" "$work/auto.trace")
        rm -f "$work/auto.trace"
        replay_seconds=$(echo "$replay" | awk '{ print $4 }')

        awk -v t="$type" -v m="$merged" -v f="$failed" -v s="$run_seconds" -v kb="$run_kb" \
            -v g="$(cat "$work/groups-seconds.$type")" -v tm="$traced_merged" -v r="$replay_seconds" 'BEGIN {
            merge = s - g; if (merge <= 0) merge = 0.01
            rate = m / merge; replayRate = tm / (r > 0 ? r : 0.001)
            printf "%-11s %8d %7d %9.1f %10.1f %9.1f %10.1f %9.2f %10.1f %7.1f\n",
                t, m, f, s, kb / 1024, merge, rate, r, replayRate, (rate > 0 ? replayRate / rate : 0) }'
    done
    rm -rf "$work/timed" "$work/traced" "$work/replayed"
done
cat <<'EOF'
groups: groups listed; tool-s the tool's run (login, configuration, query, grouping);
  rows the query's rows in the shell; ratio = tool-s / shell-s.
auto: merged and failed duplicates (merge log); run-s the whole run; merge-s = run-s less the
  groups run; dup/s = merged / merge-s; replay-s the replay of the traced run's writes;
  replay/s = the traced run's merged duplicates / replay-s; ratio = replay/s / dup/s.
EOF
