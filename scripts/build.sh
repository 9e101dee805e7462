#!/usr/bin/env bash
# Configures and builds the cross build (build/ by default).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$build"
