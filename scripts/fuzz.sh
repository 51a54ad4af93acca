#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer,
# every finding fatal) in their own build folder and runs each for a bounded time, seeded
# from the committed corpora; fails on any finding.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]    default: 60 seconds each; targets tds, tsql, licence
#
# ZUD_FUZZ_DIR (default build-fuzz) holds the build, the inputs each run adds (corpus/TARGET)
# and the findings (findings/TARGET-crash-...). The targets run side by side, one core each.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${ZUD_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(tds tsql licence)

"$root/scripts/setup.sh" clang libclang-rt-14-dev
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZUD_FUZZ=ON -DZUD_BUILD_TESTS=OFF -DZUD_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$out/build" --parallel "${ZUD_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz-}"

# Where each target is built and its seeds are, and what it is given besides.
dir_tds=site/fuzz
dir_tsql=site/fuzz
dir_licence=licence/fuzz
seeds_tds="$root/site/fuzz/corpus/tds"
seeds_tsql="$root/site/fuzz/corpus/tsql"
seeds_licence="$root/licence/fuzz/corpus"
options_tds=(-max_len=16384)
options_tsql=(-max_len=8192 -dict="$root/site/fuzz/tsql.dict")
options_licence=(-max_len=4096 -dict="$root/licence/fuzz/licence.dict")

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
pids=()
for target in "${targets[@]}"; do
  seeds="seeds_$target"
  dir="dir_$target"
  options="options_$target[@]"
  mkdir -p "$out/corpus/$target" "$out/findings" "$out/logs"
  "$out/build/${!dir}/fuzz-$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 "${!options}" -artifact_prefix="$out/findings/$target-" \
    "$out/corpus/$target" "${!seeds}" >"$out/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/logs/$target.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $target: no finding in $seconds s ($runs inputs)"
  else
    failed=$((failed + 1))
    echo "fuzz $target: FINDING (log: $out/logs/$target.log, input in $out/findings/)"
    grep -A30 -m1 -E 'ERROR: (AddressSanitizer|libFuzzer)|runtime error:' "$out/logs/$target.log" || tail -40 "$out/logs/$target.log"
  fi
done
echo "fuzz: ${#targets[@]} targets, $failed with findings"
[ "$failed" -eq 0 ]
