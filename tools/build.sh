#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR [cmake options...]
set -euo pipefail
dir=$1
shift
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f "$dir/CMakeCache.txt" ] && generator=()
cmake -S "$(dirname "$0")/.." -B "$dir" "${generator[@]}" "$@"
cmake --build "$dir" -j "$(nproc)"
