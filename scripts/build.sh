#!/usr/bin/env bash
# Configures and builds the project into build/ (or $ZUD_BUILD_DIR), with $ZUD_JOBS parallel
# jobs (default: one per processor). ccache is used when the machine has it. Arguments go to
# cmake's configuration, e.g. -DZUD_SANITIZE=ON for a build with ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUD_BUILD_DIR:-$root/build}"
launcher=()
# ccache may reuse objects compiled against the shared precompiled headers only with this sloppiness.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUD_WERROR=ON "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "${ZUD_JOBS:-$(nproc)}"
