#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts Quelmora at login for the current user, or stops doing so:
#   autostart.sh on    copies the menu entry into ~/.config/autostart/
#   autostart.sh off   removes that copy
# Nothing is changed for other users.
set -euo pipefail
entry=org.quelmora.Quelmora.desktop
autostart_dir="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

# The installed menu entry, searched as the desktop searches it.
installed_entry() {
  local dir
  local IFS=:
  for dir in "${XDG_DATA_HOME:-$HOME/.local/share}" ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}; do
    if [ -f "$dir/applications/$entry" ]; then
      echo "$dir/applications/$entry"
      return 0
    fi
  done
  return 1
}

case "${1:-}" in
  on)
    mkdir -p "$autostart_dir"
    if from=$(installed_entry); then
      cp "$from" "$autostart_dir/$entry"
    elif [ -x "$source_dir/build/app/quelmora" ]; then
      # Not installed: the source tree's entry, pointed at the program built here.
      sed "s|^Exec=.*|Exec=\"$source_dir/build/app/quelmora\"|" "$source_dir/desktop/$entry" \
        >"$autostart_dir/$entry"
    else
      echo "Quelmora is neither installed nor built (bash tools/run.sh builds it)." >&2
      exit 1
    fi
    echo "Quelmora starts at login: $autostart_dir/$entry"
    ;;
  off)
    rm -f "$autostart_dir/$entry"
    echo "Quelmora no longer starts at login."
    ;;
  *)
    echo "usage: $0 on|off" >&2
    exit 2
    ;;
esac
