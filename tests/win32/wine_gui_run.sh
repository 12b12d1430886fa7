#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Windows program under wine on a private X server with a tray (trayer):
#   wine_gui_run.sh PREFIX PROGRAM.exe [arguments...]
# The program's exit code is the script's.
set -euo pipefail
source "$(dirname "$0")/wine_session.sh" "$1" wine-gui
shift
start_display
start_tray
# Give the tray a moment to own its selection before the program adds an icon.
sleep 0.5
wine "$@"
