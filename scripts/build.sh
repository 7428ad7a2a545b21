#!/usr/bin/env bash
# Configures and builds into build/ (or $TAMIX_BUILD_DIR) with the extra CMake arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${TAMIX_BUILD_DIR:-build}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
