#!/bin/sh
# Builds the licence parser's fuzz target with clang (libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer, Qt's assertions switched on) outside the main build
# and runs it on the seeds in corpus/.
#
#   licence/fuzz/run-fuzz.sh [SECONDS [WORKERS]]     default: 300 seconds, 1 worker
#
# Installs clang and its fuzzer runtime when they are missing. New inputs go
# to build-fuzz/corpus and crashes to build-fuzz/findings; copy a finding into corpus/
# once it is fixed, so that the corpus test keeps it fixed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${ZUD_FUZZ_DIR:-$root/build-fuzz}
seconds=${1:-300}
workers=${2:-1}

"$root/scripts/setup.sh" clang libclang-rt-14-dev
mkdir -p "$out/corpus" "$out/findings"
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
${FUZZ_CXX:-clang++} -std=c++20 -g -O2 -fPIC \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -DQT_FORCE_ASSERTS -DQT_NO_KEYWORDS -DQT_NO_CAST_FROM_BYTEARRAY \
    -I"$root" $(pkg-config --cflags Qt6Core) \
    -DBOOST_STACKTRACE_LINK \
    "$root/data/QvErrors.cpp" \
    "$root/data/CallStack.cpp" \
    "$root/data/IniFile.cpp" \
    "$root/data/SiteConfigSearch.cpp" \
    "$root/licence/utDriversLicenseParsing.cpp" \
    "$here/LicenceFuzzCheck.cpp" \
    "$here/FuzzLicence.cpp" \
    $(pkg-config --libs Qt6Core) -lboost_stacktrace_backtrace -ldl \
    -o "$out/fuzz-licence"

parallel=
if [ "$workers" -gt 1 ]; then
    parallel=-fork=$workers
fi
exec "$out/fuzz-licence" $parallel -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict="$here/licence.dict" -artifact_prefix="$out/findings/" \
    "$out/corpus" "$here/corpus"
