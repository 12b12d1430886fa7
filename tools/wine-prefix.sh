#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the wine prefix DIR once (64-bit, no Mono or Gecko); does nothing when it exists.
#   wine-prefix.sh DIR
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Without a display: the first start needs no window.
(unset DISPLAY; wine wineboot -i >/dev/null 2>&1; wineserver -w)
