#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it with lintian:
#   package-deb.sh [BUILD_DIR [OUT_DIR]]   (defaults: build, dist)
# Writes OUT_DIR/quelmora_<version>_<arch>.deb and prints its path, alone on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
out_dir=${2:-dist}

# dpkg-shlibdeps and file compute the dependencies; lintian checks the result.
tools/install-deps.sh dpkg-dev file lintian >&2
# An existing tree keeps its settings (the project's default build type is RelWithDebInfo;
# cpack strips the binaries).
tools/build.sh "$build_dir" --target quelmora_package_contents >&2

staging="$build_dir/cpack"
rm -rf "$staging"
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$staging" >&2
debs=("$staging"/quelmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package-deb.sh: no package made" >&2; exit 1; }
mkdir -p "$out_dir"
deb="$out_dir/$(basename "${debs[0]}")"
cp "${debs[0]}" "$deb"

# Errors fail; warnings are printed for the reader.
lintian --fail-on error "$deb" >&2 || {
  echo "package-deb.sh: lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
