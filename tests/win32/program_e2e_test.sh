#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed Windows program under wine, end to end, on a private X server with a tray and a
# private virtual microphone:
#   program_e2e_test.sh installed|no-audio PREFIX BINDIR SETUP CLIPDIR
# installed: a silent install; the installed program starts; Return starts detection, "pa" gives
#            one click in a wine window; "Minimizar" puts the icon in the tray; "Detener" from
#            the icon's menu, "pa" gives no click; "Salir" from the menu ends it with code 0; a
#            silent uninstall removes it.
# no-audio:  with no audio server the program says it cannot open the device and ends with -1
#            (255 here), without a crash.
set -euo pipefail
mode=$1
bin=$3
setup=$4
clips=$5
source "$(dirname "$0")/wine_session.sh" "$2" wine-e2e
installed="$WINEPREFIX/drive_c/Program Files/Quelmora"
program='C:\Program Files\Quelmora\quelmora.exe'

probe() { wine "$bin/panel_probe.exe" "$@" | tr -d '\r'; }

# Clicks button $2 (1 left, 3 right) at the screen point "X Y" in $1.
click_at() {
  local x y
  read -r x y <<<"$1"
  xdotool mousemove 1 1
  xdotool mousemove --sync "$x" "$y"
  sleep 0.2
  xdotool mousedown "$2"
  sleep 0.1
  xdotool mouseup "$2"
}

# The centre of the icon docked in the tray: wine's window for it, inside the tray's panel.
tray_icon_centre() {
  xwininfo -tree -id "$tray" | awk '/"explorer.exe"/ {
      split($(NF - 1), size, /[x+]/); split($NF, at, "+")
      print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); exit }'
}

# The centre of item $1 of the program's open four-item pop-up menu: the program's one mapped
# window without a name.
menu_item_centre() {
  local id geometry
  for _ in $(seq 50); do
    for id in $(xdotool search --onlyvisible --class quelmora.exe 2>/dev/null); do
      [ -z "$(xdotool getwindowname "$id" 2>/dev/null)" ] || continue  # the panel has a name
      geometry=$(xdotool getwindowgeometry --shell "$id")
      eval "$geometry"
      if [ "$WIDTH" -gt 20 ] && [ "$HEIGHT" -gt 20 ]; then
        echo "$((X + WIDTH / 2)) $((Y + 3 + (HEIGHT - 6) * (2 * $1 + 1) / 8))"
        return
      fi
    done
    sleep 0.1
  done
}

# Right-clicks the docked icon until the menu opens, and gives the centre of item $1: under load
# wine's tray now and then drops the first click of a freshly docked icon.
open_menu_at_item() {
  local item=""
  for _ in 1 2 3; do
    click_at "$icon" 3
    item=$(menu_item_centre "$1")
    [ -n "$item" ] && break
  done
  echo "$item"
}

play_pa() { paplay --device=vspk "$clips/pa.wav"; }
events() { grep -v '^ready' "$work/receiver.log" | tr -d '\r' | paste -sd, -; }

case "$mode" in
installed)
  start_display
  start_tray
  start_mic

  wine "$setup" /S
  wineserver -w
  [ -f "$installed/quelmora.exe" ] || fail "the silent install left no program"
  find "$WINEPREFIX/drive_c" -name 'Quelmora.lnk' | grep -q . || fail "no Start-menu shortcut"

  wine "$bin/quelmora_test_receiver.exe" 90 >"$work/receiver.log" 2>&1 &
  pids+=($!)
  wait_for "$work/receiver.log" '^ready' 30

  wine "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  probe state >/dev/null || fail "no panel"
  panel=$(xdotool search --sync --name '^Quelmora$' | head -n 1)
  sleep 1
  xdotool windowfocus --sync "$panel"
  xdotool key Return  # "Iniciar" has the focus
  # Over the receiver's corner, away from the centred panel.
  xdotool mousemove 1 1
  xdotool mousemove --sync 150 150
  sleep 1
  play_pa
  sleep 1.5
  [ "$(events)" = "down,up" ] || fail "after one pa with detection started: '$(events)'"

  click_at "$(probe control 1014)" 1  # "Minimizar"
  sleep 1
  [ "$(probe state)" = "visible 0 iconic 0" ] || fail "the panel did not hide: $(probe state)"
  icon=""
  for _ in $(seq 30); do
    icon=$(tray_icon_centre)
    [ -n "$icon" ] && break
    sleep 0.1
  done
  [ -n "$icon" ] || fail "no icon in the tray: $(xwininfo -tree -id "$tray")"

  item=$(open_menu_at_item 1)
  [ -n "$item" ] || fail "no menu"
  click_at "$item" 1  # "Detener"
  sleep 1
  xdotool mousemove --sync 150 150
  play_pa
  sleep 1.5
  [ "$(events)" = "down,up" ] || fail "a click after Detener: '$(events)'"
  [ "$(probe state)" = "visible 0 iconic 0" ] || fail "the menu showed the panel"

  item=$(open_menu_at_item 3)
  [ -n "$item" ] || fail "no menu"
  click_at "$item" 1  # "Salir"
  code=0
  wait "$program_pid" || code=$?
  [ "$code" = 0 ] || fail "Salir ended the program with $code"

  wine "$installed/uninstall.exe" /S
  for _ in $(seq 100); do
    [ -f "$installed/quelmora.exe" ] || break
    sleep 0.1
  done
  [ ! -f "$installed/quelmora.exe" ] || fail "the silent uninstall left the program"
  ;;
no-audio)
  start_display
  export PULSE_SERVER="unix:$work/no-server"
  code=0
  wine "$bin/../app/win32/quelmora.exe" >"$work/program.log" 2>&1 || code=$?
  [ "$code" = 255 ] || fail "exit code $code, not 255"
  grep -q 'Error al abrir el dispositivo de audio A/D' "$work/program.log" || fail "no message"
  ! grep -qi 'unhandled\|exception\|winedbg' "$work/program.log" || fail "a crash"
  ;;
esac
