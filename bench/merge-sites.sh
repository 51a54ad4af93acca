#!/bin/sh
# Times the two big jobs of zudaruvu-merge on generated sites of 100,000 and 1,000,000
# persons (or the sizes given), per record type, and prints the numbers; nothing is asserted.
#
# Finding the groups of duplicates: "zudaruvu-merge groups" (best of three runs, with its
# peak memory) against the same duplicates query run alone in the sqlite3 shell (best of
# three), as SQLite runs it for the program: the query is taken from a run of the tool under
# ZUDARUVU_SQLITE_TRACE, and the shell opens the same database with the site's other
# databases attached under their names and the backend's functions and collation loaded
# (bench/SqliteExtension.cpp).
#
# The automatic merge: "zudaruvu-merge auto" on a copy of the site, with the site's merge
# configuration; the duplicates merged are the merge log's success rows. The time of the
# merge proper is the run's time less the time "groups" took. The baseline
# (bench_sqlite_replay, which says what it replays and what it leaves out) replays on a third
# copy, in one SQLite connection without the program, what the merge connection ran after the
# duplicates query in a second run under ZUDARUVU_SQLITE_TRACE on a second copy: its reads,
# its writes and its transactions, with the same values and the backend's journal, cache and
# sync settings. The fingerprint comparisons of the person merge are the program's own work,
# which the replay cannot do: they are timed apart (fp-ms) and left out of the ratio. The
# types are merged one after another on each copy, in the same order.
#
# Where a merged duplicate's time goes comes from the timed run's cost meter
# (ZUDARUVU_COST_REPORT, data/CostMeter.h), less that of a "groups" run: record locks,
# connecting (with the look-ups of connection strings), statements, syncs (flushes of files
# and folders), fingerprint comparisons, and the rest, the program's own work; the traced run
# gives the SQLite statements per duplicate, in all and on tempdb (the lock tables).
#
# An automatic merge of a large site takes long: on sites of more than 100,000 persons each
# run is stopped (SIGTERM, which ends the tool once the group in progress is merged) after
# BENCH_MERGE_SECONDS seconds (default 60); setting the variable bounds the runs on every
# size, 0 never. The traced run stops likewise and the replay replays what it did.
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
extension=$build/bench/libzud_sqlite_extension.so
for tool in "$site_tool" "$merge_tool" "$replay_tool" "$extension"; do
    [ -f "$tool" ] || { echo "bench/merge-sites.sh: $tool is not built" >&2; exit 2; }
done
for program in /usr/bin/time sqlite3 perl; do
    command -v "$program" >/dev/null || { echo "bench/merge-sites.sh needs $program (scripts/setup.sh)" >&2; exit 2; }
done
mkdir -p "$sites"
work=$(mktemp -d "$sites/run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The sites' ADMIN password, from a file only its owner reads (the script runs under /bin/sh,
# which has no here-strings).
(umask 077 && echo BENCH12345 >"$work/password")

# The last record of a trace, without its NUL.
last_record() { perl -0 -ne '$last = $_; END { $last =~ s/\0$//; print $last }' "$1"; }

# The SQLite statements of trace $1 from the duplicates query (the first statement that begins
# with the first line of file $2) on: "<all> <on tempdb>".
statements_after() {
    perl -0 -e 'open my $q, "<", $ARGV[1] or die; my $first = <$q>; $first =~ s/\n.*//s;
        open my $t, "<", $ARGV[0] or die; my ($on, $all, $tempdb) = (0, 0, 0);
        while (my $record = <$t>) {
            chomp $record; my ($database, $connection, $sql) = split /\t/, $record, 3;
            $on ||= defined $sql && index($sql, $first) == 0;
            next unless $on;
            $all++; $tempdb++ if $database eq "tempdb";
        }
        print "$all $tempdb\n"' "$1" "$2"
}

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

# The sqlite3 shell with the backend's functions and collation.
shell() { sqlite3 -bail -cmd ".load '$extension'" "$@"; }

log_count() { shell "$1/db/VAZ.sqlite" "SELECT COUNT(*) FROM ZudAruvuLog WHERE $2"; }

for persons in $sizes; do
    site=$work/site
    echo "== site of $persons persons =="
    set -- $(timed "$site_tool" init "$site" --persons "$persons" --seed 1 --password-file "$work/password")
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
        printf '%s' "$record" | perl -0 -pe 's/^[^\t]*\t[^\t]*\t//' >"$work/query.$type"
        printf '%s;\n' "$(cat "$work/query.$type")" >"$work/query.sql"
        attach_site "$database" "$site" "$work/shell.sql" "$work/query.sql"
        echo "$database" >"$work/database.$type"
        set -- $(cd "$site" && best_of_three env ZUDARUVU_COST_REPORT="$work/groups-cost.$type" \
            "$merge_tool" groups --type "$type")
        tool_seconds=$1 tool_kb=$2
        groups=$(wc -l <"$work/out")
        echo "$tool_seconds" >"$work/groups-seconds.$type"
        set -- $(best_of_three sqlite3 -bail -cmd ".load '$extension'" "$site/db/$database.sqlite" ".read '$work/shell.sql'")
        rows=$(wc -l <"$work/out")
        awk -v t="$type" -v g="$groups" -v s="$tool_seconds" -v kb="$tool_kb" -v r="$rows" -v q="$1" 'BEGIN {
            printf "%-11s %8d %9.2f %10.1f %9d %8.2f %10.2f\n", t, g, s, kb / 1024, r, q, s / (q > 0 ? q : 0.01) }'
    done

    echo "-- automatic merge$([ "$bound" -gt 0 ] && echo ", each run stopped after $bound s") --"
    for copy in timed traced replayed; do cp -r "$site" "$work/$copy"; done
    rm -rf "$site"
    printf '%-11s %7s %6s %7s %8s %8s %8s %6s %9s %9s %6s\n' \
        type merged failed run-s peak-MB merge-s dup/s fp-ms replay-s replay/s ratio
    for type in $types; do
        # One signal to the tool alone (timeout would send a second one to its process group,
        # which ends the tool at once).
        stop=""
        [ "$bound" -gt 0 ] && stop="timeout --foreground -s TERM $bound"
        before=$(log_count "$work/timed" "ErrCode = 0")
        failed_before=$(log_count "$work/timed" "ErrCode <> 0")
        set -- $(cd "$work/timed" && timed $stop env ZUDARUVU_COST_REPORT="$work/auto-cost.$type" \
            "$merge_tool" auto --type "$type")
        run_seconds=$1 run_kb=$2
        merged=$(($(log_count "$work/timed" "ErrCode = 0") - before))
        failed=$(($(log_count "$work/timed" "ErrCode <> 0") - failed_before))
        awk -v s="$run_seconds" -v g="$(cat "$work/groups-seconds.$type")" -v m="$merged" 'BEGIN {
            printf "%.4f\n", (s - g) * 1000 / (m > 0 ? m : 1) }' >"$work/merge-ms.$type"
        # The merge's cost per kind: the run's less the average of the groups runs'.
        touch "$work/groups-cost.$type" "$work/auto-cost.$type"
        awk -v m="$merged" 'FNR == NR { s[$1] += $2; n[$1] += $3; runs[$1]++; next }
            $1 != "total" { r = runs[$1] ? runs[$1] : 1; per = m > 0 ? m : 1
                printf "%s %.4f %.2f\n", $1, ($2 - s[$1] / r) * 1000 / per, ($3 - n[$1] / r) / per }' \
            "$work/groups-cost.$type" "$work/auto-cost.$type" >"$work/split.$type"

        traced_before=$(log_count "$work/traced" "ErrCode = 0")
        (cd "$work/traced" && ZUDARUVU_SQLITE_TRACE="$work/auto.trace" $stop "$merge_tool" auto --type "$type" \
            >/dev/null 2>&1 || true)
        traced_merged=$(($(log_count "$work/traced" "ErrCode = 0") - traced_before))
        replay=$("$replay_tool" "$work/replayed/db" "$work/auto.trace" "$work/query.$type")
        echo "$traced_merged $(statements_after "$work/auto.trace" "$work/query.$type")" >"$work/statements.$type"
        rm -f "$work/auto.trace"
        replay_seconds=$(echo "$replay" | awk '{ print $(NF - 1) }')

        fingerprint_ms=$(awk '$1 == "fingerprints" { print $2 }' "$work/split.$type")
        awk -v t="$type" -v m="$merged" -v f="$failed" -v s="$run_seconds" -v kb="$run_kb" -v fp="$fingerprint_ms" \
            -v g="$(cat "$work/groups-seconds.$type")" -v tm="$traced_merged" -v r="$replay_seconds" 'BEGIN {
            merge = s - g; if (merge <= 0) merge = 0.01
            rate = m / merge; replayRate = tm / (r > 0 ? r : 0.001)
            own = merge - m * fp / 1000; if (own <= 0) own = 0.01
            printf "%-11s %7d %6d %7.1f %8.1f %8.1f %8.1f %6.2f %9.2f %9.1f %6.2f\n",
                t, m, f, s, kb / 1024, merge, rate, fp, r, replayRate, (m / own) / replayRate }'
    done

    echo "-- cost per merged duplicate (ms; syncs, SQLite statements: how many) --"
    printf '%-11s %8s %10s %10s %6s %6s %12s %7s %10s %8s\n' \
        type locking connecting statements syncs n fingerprints other sqlite-n tempdb-n
    for type in $types; do
        read -r traced_merged all tempdb <"$work/statements.$type"
        awk -v t="$type" -v total="$(cat "$work/merge-ms.$type")" -v tm="$traced_merged" -v all="$all" \
            -v tempdb="$tempdb" '
            { ms[$1] = $2; n[$1] = $3 }
            END {
                sum = ms["locking"] + ms["connecting"] + ms["statements"] + ms["syncs"] + ms["fingerprints"]
                per = tm > 0 ? tm : 1
                printf "%-11s %8.2f %10.2f %10.2f %6.2f %6.1f %12.2f %7.2f %10.1f %8.1f\n", t, ms["locking"],
                    ms["connecting"], ms["statements"], ms["syncs"], n["syncs"], ms["fingerprints"], total - sum,
                    all / per, tempdb / per }' "$work/split.$type"
    done
    rm -rf "$work/timed" "$work/traced" "$work/replayed"
done
cat <<'EOF'
groups: groups listed; tool-s the tool's run (login, configuration, query, grouping);
  rows the query's rows in the shell; ratio = tool-s / shell-s.
auto: merged and failed duplicates (merge log); run-s the whole run; merge-s = run-s less the
  groups run; dup/s = merged / merge-s; fp-ms the fingerprint comparisons per merged duplicate;
  replay-s the replay of the traced run's merge connection; replay/s = the traced run's merged
  duplicates / replay-s; ratio = the program's rate without its fingerprint comparisons / replay/s.
cost: per merged duplicate, from the cost meter (the run's less the groups run's); other = the
  merge's time less the five, the program's own work; syncs n = flushes;
  sqlite-n and tempdb-n = SQLite statements of every connection, and of the lock tables, in the traced run.
EOF
