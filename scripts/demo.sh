#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo site the first time, and opens
# the desktop program on it. Without a display it runs the program's main job headless
# instead: it lists the groups of duplicate records of each record type and merges them
# automatically. Either way the operating-system account that created the site logs in
# without a password, with the merge right.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUD_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

site="$build/demo-site"
if [ ! -f "$site/Quorvane.Cfg/Quorvane.ini" ]; then
  "$build/site/zudaruvu-site" init "$site" --persons 5000 --seed 1
fi
cd "$site"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the desktop program on the demo site $site"
  exec "$build/app/zudaruvu"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): running the headless demo instead."
merge="$build/cli/zudaruvu-merge"
for type in Names Businesses Vehicles Vessels; do
  echo
  echo "== $type: groups of duplicates (first five) =="
  # sed reads the whole list: head would close the pipe and end the tool with SIGPIPE.
  "$merge" groups --type "$type" 2>/dev/null | sed -n 1,5p
  echo "== $type: automatic merge =="
  # Progress lines are many; the rest (collected errors, the outcome) is shown.
  "$merge" auto --type "$type" 2> >(grep -v '^ *[0-9]*% ' >&2) || true
  echo "== $type: groups left: $("$merge" groups --type "$type" 2>/dev/null | wc -l) =="
done
