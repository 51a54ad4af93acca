#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is
# missing; packages named on the command line are added to the list.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  qt6-base-dev qt6-serialport-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  unixodbc unixodbc-dev odbcinst tdsodbc freetds-bin
  libsqlite3-dev sqlite3 libsodium-dev libboost-stacktrace-dev libcurl4-openssl-dev
  fonts-dejavu-core xvfb xauth time socat
  strace util-linux mount
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# The T-SQL check runs on Node.js; a machine may have its own Node.js with npm already.
command -v npm >/dev/null || missing+=(nodejs npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
