#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the test machine, as the user logged in at the seat (the login shell of the first
# console runs it): creates the virtual device as that user, then starts sway on the seat when
# the checks ask for it. The root-side checks drive both through files in /run/quelmora.
share=/mnt/quelmora
run=/run/quelmora

wait_for() { while [ ! -e "$1" ]; do sleep 0.1; done; }

wait_for "$run/go-device"
"$share/uinput_vm_device" "$run/commands" >"$run/device.log" 2>&1 &

wait_for "$run/go-sway"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
# Outputs from the headless backend, input devices from libinput through the logind session.
WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  sway -c "$share/sway.config" >"$run/sway.log" 2>&1
echo "sway ended: $?" >>"$run/sway.log"
# Stay logged in: a new login would run this again.
exec sleep infinity
