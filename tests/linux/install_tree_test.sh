#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# install_tree_test.sh BUILD_DIR: `cmake --install` into a scratch prefix puts every file in
# place, and each passes the check its readers apply.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d /tmp/quelmora-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >/dev/null

id=org.quelmora.Quelmora
expected=(
  bin/quelmora
  bin/quelmora-replay
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/16x16/apps/$id.png
  share/icons/hicolor/32x32/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/icons/hicolor/256x256/apps/$id.png
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/quelmora.1.gz
  share/man/man1/quelmora-replay.1.gz
  share/doc/quelmora/copyright
)
# udev rules of the platform pieces go where udev reads them under the prefix.
for rule in "$source_dir"/detect/output/*/*.rules; do
  [ -e "$rule" ] && expected+=("lib/udev/rules.d/$(basename "$rule")")
done
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "not installed: $file"
done

# Hints and warnings count as failures too: a clean entry prints nothing.
report=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || true
[ -z "$report" ] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "appstreamcli: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"

# The manual pages format without a warning, as lintian formats them.
for page in quelmora quelmora-replay; do
  warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" |
    LC_ALL=C.UTF-8 groff -man -ww -z -k -Tutf8 2>&1 >/dev/null) || true
  [ -z "$warnings" ] || fail "$page(1): $warnings"
done

# Every option the replay tool accepts heads an entry of its manual page's OPTIONS.
entries=$(zcat "$prefix/share/man/man1/quelmora-replay.1.gz" |
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' | grep '^\.B' | sed 's/\\-/-/g')
help=$("$prefix/bin/quelmora-replay" --help) || fail "installed quelmora-replay --help failed"
options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ -n "$options" ] || fail "no options in quelmora-replay --help"
for option in $options; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$entries" || fail "quelmora-replay(1) lacks $option"
done

# The installed replay finds its drawing and listening modules from its own folder.
for module in quelmora-replay-plot quelmora-replay-listen; do
  [ -n "$(find "$prefix" -path "*/quelmora/$module.so")" ] || fail "not installed: $module.so"
done
sox -n -r 16000 -c 1 -b 16 "$prefix/silence.wav" trim 0 1
"$prefix/bin/quelmora-replay" --plot "$prefix/silence.png" "$prefix/silence.wav" >/dev/null ||
  fail "installed quelmora-replay --plot failed"
[ -s "$prefix/silence.png" ] || fail "installed quelmora-replay --plot drew nothing"

# The autostart script copies the installed entry for this user only, and removes it again.
home="$prefix/home"
mkdir -p "$home"
HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_DATA_DIRS="$prefix/share" \
  bash "$source_dir/tools/autostart.sh" on >/dev/null
cmp -s "$prefix/share/applications/$id.desktop" "$home/.config/autostart/$id.desktop" ||
  fail "autostart.sh on did not copy the installed entry"
HOME=$home XDG_CONFIG_HOME= bash "$source_dir/tools/autostart.sh" off >/dev/null
[ ! -e "$home/.config/autostart/$id.desktop" ] || fail "autostart.sh off left the entry"

exit $((failures > 0))
