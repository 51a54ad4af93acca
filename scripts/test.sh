#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Every statement the tests send
# to a database is traced and checked with an independent T-SQL parser afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUD_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"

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
exit $status
