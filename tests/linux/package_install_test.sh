#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# package_install_test.sh BUILD_DIR: builds the Debian package, installs it on this machine,
# runs the installed program through the program tests of BUILD_DIR, then removes the package
# and checks that none of its files is left. Skipped (77) when quelmora is already installed.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 -y)

# One package test at a time on a machine: another one would remove what this one runs.
exec 9>/tmp/quelmora-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' quelmora 2>/dev/null | grep -q 'install ok installed'; then
  echo "quelmora is installed on this machine: not touching it" >&2
  exit 77
fi

out=$(mktemp -d /tmp/quelmora-deb.XXXXXX)
listed=$out/files
cleanup() {
  if dpkg-query -W -f='${Status}' quelmora 2>/dev/null | grep -q 'install ok installed'; then
    "${apt[@]}" purge quelmora >/dev/null || true
  fi
  rm -rf "$out"
}
trap cleanup EXIT

deb=$(bash "$source_dir/tools/package-deb.sh" "$build" "$out")
echo "package: $(basename "$deb")"
"${apt[@]}" install "$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")" >/dev/null

dpkg -L quelmora >"$listed"
# The package holds every file `cmake --install` puts in place, under /usr.
cmake --install "$build" --prefix "$out/tree" >/dev/null
(cd "$out/tree" && find . -type f -printf '/usr/%P\n') | while read -r file; do
  grep -qxF "$file" "$listed" || { echo "not in the package: $file" >&2; exit 1; }
done
/usr/bin/quelmora-replay --help | grep -q '^Uso: quelmora-replay'
sox -n -r 16000 -c 1 -b 16 "$out/silence.wav" trim 0 1
/usr/bin/quelmora-replay --plot "$out/silence.png" "$out/silence.wav" >/dev/null
[ -s "$out/silence.png" ]
# In a network namespace of their own, as under ctest: a copy of the program running elsewhere
# on this machine holds the one-instance name, and the program under test would hand over to it.
isolated=()
unshare --net --map-root-user true 2>/dev/null && isolated=(unshare --net --map-root-user)
QUELMORA_PROGRAM_UNDER_TEST=/usr/bin/quelmora "${isolated[@]}" "$build/tests/program_e2e_tests"
QUELMORA_PROGRAM_UNDER_TEST=/usr/bin/quelmora "${isolated[@]}" "$build/tests/program_exit_tests"

"${apt[@]}" purge quelmora >/dev/null
left=()
while read -r path; do
  # Shared directories such as /usr/bin stay; every file and every directory of our own goes.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [ -z "$(dpkg -S "$path" 2>/dev/null)" ]; }; then
    left+=("$path")
  fi
done <"$listed"
if [ ${#left[@]} -gt 0 ]; then
  printf 'left after removal: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "installed, ran end to end, removed: $(wc -l <"$listed") paths"
