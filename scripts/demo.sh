#!/usr/bin/env bash
# Installs what is missing, builds, creates the embedded demo site the first time, and
# shows the program's main job on it: the groups of duplicate records it would merge.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUD_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

site="$build/demo-site"
if [ ! -f "$site/Quorvane.Cfg/Quorvane.ini" ]; then
  "$build/site/zudaruvu-site" init "$site" --persons 2000 --businesses 500 --vehicles 800 --vessels 200 --seed 1
fi
"$build/site/zudaruvu-site" query "$site" --db MNI \
  "SELECT TOP 20 M1.ECSOID, M1.LNAME, M1.FNAME, M1.DOB FROM MNI M1 INNER JOIN MNI M2 ON M2.UNIQUEKEY <> M1.UNIQUEKEY AND M1.LNAME = M2.LNAME AND M1.FNAME = M2.FNAME AND M1.DOB = M2.DOB ORDER BY M1.LNAME, M1.FNAME"
