#!/usr/bin/env bash
# Configures and builds the cross build (build/ by default), with the tests
# unless SUITE_BUILD_TESTING=OFF (the demo and the benchmark need none).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" \
      -DBUILD_TESTING="${SUITE_BUILD_TESTING:-ON}" >/dev/null
cmake --build "$build"
