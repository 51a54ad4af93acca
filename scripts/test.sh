#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Every statement the tests send
# to a database is traced and checked with an independent T-SQL parser afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUD_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"

# tedious, the endpoint's independent client, beside the build that tests with it.
install_tedious() {
  mkdir -p "$1/tedious"
  cp "$root/tests/tds/tedious/package.json" "$1/tedious/"
  (cd "$1/tedious" && npm install --no-audit --no-fund --silent)
}
install_tedious "$build"

trace="$build/statements.trace"
rm -f "$trace"
status=0
ZUDARUVU_SQL_TRACE="$trace" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" || status=$?

# The T-SQL check: nothing the program sends may be invalid on SQL Server.
checker="$(mktemp -d)"
trap 'rm -rf "$checker"' EXIT
cp "$root/tools/tsql-check/package.json" "$root/tools/tsql-check/tsql-check.js" "$checker"/
(cd "$checker" && npm install --no-audit --no-fund --silent)
if [ -s "$trace" ]; then
  node "$checker/tsql-check.js" "$trace" || status=1
else
  echo "No statements were traced." >&2
  status=1
fi

# Every fuzz target for about a minute (side by side), under ASan and UBSan; any finding fails.
"$root/scripts/fuzz.sh" "${ZUD_FUZZ_SECONDS:-60}" || status=1

# With ZUD_SANITIZED_TESTS=1, the tests once more, built with ASan and UBSan (leaks are not
# looked for: Qt keeps its caches to the end). A second full build: not part of CI's run.
if [ "${ZUD_SANITIZED_TESTS:-0}" = 1 ]; then
  sanitized="${ZUD_SANITIZED_BUILD_DIR:-$root/build-asan}"
  ZUD_BUILD_DIR="$sanitized" "$root/scripts/build.sh" -DZUD_SANITIZE=ON -DZUD_BUILD_BENCH=OFF
  install_tedious "$sanitized"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitized" --output-on-failure --parallel "$(nproc)" || status=1
fi
exit $status
