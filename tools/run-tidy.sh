#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the tree's .clang-tidy over the sources a build compiled, from its
# compile_commands.json, and fails on any finding: run-tidy.sh BUILD_DIR
# It reads the product code and the platform-free tests; the Qt and program tests of
# tests/linux/ (each parses all of Qt and GoogleTest) and the benchmarks are left out to keep
# the run near two minutes on two cores. TIDY_JOBS sets the parallel runs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
root=$(pwd)
python3 - "$build/compile_commands.json" "$root" >"$build/tidy-files.txt" <<'PY'
import json, re, sys
root = re.escape(sys.argv[2])
wanted = re.compile(root + r"/((app|audio|cpu|denoise|detect|panel|resources|tools|desktop|"
                    r"test_support)/.*|tests/[^/]*)\.cpp$")
files = sorted({entry["file"] for entry in json.load(open(sys.argv[1]))})
print("\n".join(f for f in files if wanted.match(f)))
PY
count=$(wc -l <"$build/tidy-files.txt")
status=0
# -Wno-error: the build's -Werror is for GCC's warnings; clang's own, which differ, are not
# findings here (the checks' findings fail through --warnings-as-errors).
xargs -P "${TIDY_JOBS:-$(nproc)}" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
  --extra-arg=-Wno-error \
  <"$build/tidy-files.txt" 2> >(grep -Ev '^[0-9]+ (warning|error)s? (generated|treated as errors?)\.$' >&2) \
  || status=1
if [ $status -ne 0 ]; then
  echo "run-tidy: clang-tidy has findings (above) in the $count files it read" >&2
else
  echo "run-tidy: $count files clean"
fi
exit $status
