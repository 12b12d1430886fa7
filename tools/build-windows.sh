#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows tree with mingw-w64 and makes its wine prefix (DIR/wine-prefix),
# under which ctest runs the .exe files: build-windows.sh DIR [cmake options...]
set -euo pipefail
dir=$1
shift
tools=$(dirname "$0")
"$tools/wine-prefix.sh" "$dir/wine-prefix"
"$tools/build.sh" "$dir" --toolchain "$(realpath "$tools/../cmake/mingw-w64-x86_64-posix.cmake")" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
