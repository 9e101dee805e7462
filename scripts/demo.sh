#!/usr/bin/env bash
# The main job on a bundled example (filled in as the programs land).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
bash "$top/scripts/build.sh"
echo "demo: nothing to show yet"
