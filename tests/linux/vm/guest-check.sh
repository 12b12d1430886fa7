#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the test machine, as root (a service of its systemd): checks the udev rule's ACL for
# the seat's user, the events of the device that user creates through the uinput output, what
# libinput makes of it, and what a native client under sway receives. Writes one line per check
# to results ("PASS name: detail" or "FAIL name: detail"), then "DONE", and powers off.
set -u
share=/mnt/quelmora
run=/run/quelmora
results=$share/results/results
user_name=tester
clicks=3

report() { echo "$1 $2: $3" | tee -a "$results"; }
pass() { report PASS "$@"; }
fail() { report FAIL "$@"; }
finish() {
  cp -f "$run"/*.log "$share/results/" 2>/dev/null
  echo DONE >>"$results"
  sync
  systemctl poweroff --force --force
  exit 0
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_until() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
since_boot() { cut -d' ' -f1 /proc/uptime; }

mkdir -p "$run"
chmod 1777 "$run"  # the seat user writes its logs here
mkfifo -m 644 "$run/commands"
echo "checks-start $(since_boot)" >"$share/results/times"

# The seat's active session: the autologin on the first console.
active_session() {
  local session
  session=$(loginctl show-seat seat0 -p ActiveSession --value 2>/dev/null) && [ -n "$session" ] &&
    [ "$(loginctl show-session "$session" -p Name --value)" = "$user_name" ] &&
    [ "$(loginctl show-session "$session" -p State --value)" = active ]
}
if wait_until 600 active_session; then
  pass seat_session "$user_name has the active session on seat0"
else
  fail seat_session "no active session of $user_name on seat0"
  loginctl list-sessions >"$run/loginctl.log" 2>&1
  finish
fi

# The rule gives the seat's user the static node before anything loaded the module.
if grep -q '^uinput ' /proc/modules; then
  fail uinput_module_unloaded "uinput was loaded before the first open"
else
  pass uinput_module_unloaded "uinput not loaded before the user's first open"
fi
acl=$(getfacl -p /dev/uinput 2>&1)
echo "$acl" >"$run/acl.log"
ls -l /dev/uinput >>"$run/acl.log" 2>&1
if grep -qx "user:$user_name:rw-" <<<"$acl"; then
  pass uinput_acl "/dev/uinput grants user:$user_name:rw-"
else
  fail uinput_acl "/dev/uinput has no ACL for $user_name: $(ls -l /dev/uinput 2>&1)"
fi

# The user creates the device; its first open loads the module.
touch "$run/go-device"
if wait_until 100 grep -q 'device ready' "$run/device.log" 2>/dev/null; then
  pass user_creates_device "the device was created by $user_name through UinputActionOutput"
else
  fail user_creates_device "$(cat "$run/device.log" 2>/dev/null)"
  finish
fi

device_node() {
  local event
  for event in /sys/class/input/event*; do
    if [ "$(cat "$event/device/name" 2>/dev/null)" = Quelmora ] && [ -c "/dev/input/${event##*/}" ]; then
      echo "/dev/input/${event##*/}"
      return 0
    fi
  done
  return 1
}
if ! wait_until 100 device_node >/dev/null; then
  fail event_node "no /dev/input/event* named Quelmora"
  finish
fi
node=$(device_node)

# Actions counted in the device's log, so a check can wait for the device to have sent them.
sent() { grep -c '^done ' "$run/device.log"; }
send() {
  local before
  before=$(sent)
  printf '%s\n' "$@" >"$run/commands"
  wait_until 100 test "$(sent)" -ge $((before + $#))
}
actions=()
expected=()
for ((c = 0; c < clicks; c++)); do
  actions+=(click)
  expected+=("EV_KEY BTN_LEFT 1" "EV_SYN SYN_REPORT 0" "EV_KEY BTN_LEFT 0" "EV_SYN SYN_REPORT 0")
done
actions+=(enter)
expected+=("EV_KEY KEY_ENTER 1" "EV_SYN SYN_REPORT 0" "EV_KEY KEY_ENTER 0" "EV_SYN SYN_REPORT 0")

# Exactly these events: one more is waited for, and must not come.
"$share/input_event_dump" "$node" $((${#expected[@]} + 1)) 1500 >"$run/events.log" 2>&1 &
dump=$!
wait_until 50 grep -qx open "$run/events.log"
send "${actions[@]}"
wait "$dump"
got=$(tail -n +2 "$run/events.log")
want=$(printf '%s\n' "${expected[@]}")
if [ "$got" = "$want" ]; then
  pass device_events "$node gave exactly BTN_LEFT 1/SYN/0/SYN per click and KEY_ENTER 1/SYN/0/SYN"
else
  fail device_events "$node gave: $(tr '\n' ',' <<<"$got")"
fi

libinput list-devices >"$run/libinput.log" 2>&1
capabilities=$(awk '/^Device:/ { mine = ($0 ~ /Quelmora$/) } mine && /^Capabilities:/' "$run/libinput.log")
if grep -qE '^Capabilities: +keyboard pointer *$' <<<"$capabilities"; then
  pass libinput_device "libinput lists Quelmora with Capabilities: keyboard pointer"
else
  fail libinput_device "libinput: ${capabilities:-Quelmora not listed}"
fi

# A native client under sway, whose libinput backend opens the devices through the seat.
touch "$run/go-sway"
echo "sway-start $(since_boot)" >>"$share/results/times"
sway_socket() { ls /run/user/*/sway-ipc.*.sock 2>/dev/null | head -n 1; }
swaymsg_() { swaymsg -s "$(sway_socket)" "$@" 2>/dev/null; }
sway_lists_device() { swaymsg_ -t get_inputs | grep -q '"name": "Quelmora"'; }
wev_has_window() { swaymsg_ -t get_tree | grep -q '"app_id": "wev"'; }
if wait_until 600 sway_lists_device; then
  pass sway_input "sway lists the Quelmora device"
else
  fail sway_input "sway does not list the Quelmora device"
  swaymsg_ -t get_inputs >"$run/inputs.log" 2>&1
  finish
fi
if ! wait_until 300 wev_has_window; then
  fail wev_window "wev has no window"
  finish
fi
echo "sway-ready $(since_boot)" >>"$share/results/times"
# The pointer over the client, which fills the output.
swaymsg_ seat seat0 cursor set 512 384 >/dev/null
sleep 0.5
# One action at a time, as utterances come: libinput's debouncing would merge a release and a
# press that follow each other within a few milliseconds into one held button.
for action in "${actions[@]}"; do
  send "$action"
  sleep 0.3
done
wev=$run/wev.log
# Until the last release arrived, then a moment for anything extra.
all_released() { [ "$(grep -c 'state: 0 (released)' "$wev")" -ge $((clicks + 1)) ]; }
wait_until 50 all_released
sleep 0.5
presses=$(grep -c 'button: 272 (left), state: 1 (pressed)' "$wev")
releases=$(grep -c 'button: 272 (left), state: 0 (released)' "$wev")
buttons=$(grep -c 'wl_pointer\] button:' "$wev")
if [ "$presses" -eq "$clicks" ] && [ "$releases" -eq "$clicks" ] && [ "$buttons" -eq $((2 * clicks)) ]; then
  pass wev_clicks "wev received exactly one press and one release of the left button per click"
else
  fail wev_clicks "wev received $presses presses, $releases releases, $buttons button events for $clicks clicks"
fi
# wev shows XKB key codes: KEY_ENTER (28) plus 8.
key_presses=$(grep -c 'key: 36; state: 1 (pressed)' "$wev")
key_releases=$(grep -c 'key: 36; state: 0 (released)' "$wev")
keys=$(grep -c 'wl_keyboard\] key:' "$wev")
returns=$(grep -c 'sym: Return ' "$wev")
if [ "$key_presses" -eq 1 ] && [ "$key_releases" -eq 1 ] && [ "$keys" -eq 2 ] && [ "$returns" -ge 1 ]; then
  pass wev_enter "wev received one press and one release of Return"
else
  fail wev_enter "wev received $key_presses presses, $key_releases releases of key 36, $keys keys, $returns Return syms"
fi
echo "checks-end $(since_boot)" >>"$share/results/times"
printf 'quit\n' >"$run/commands"
finish
