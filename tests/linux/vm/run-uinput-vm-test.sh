#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/linux/vm/run-uinput-vm-test.sh DEVICE_PROGRAM DUMP_PROGRAM UDEV_RULE WORK_DIR
# Boots Debian 12's kernel in QEMU (software emulation) on the cached test machine
# (build-image.sh), with a folder shared over virtio-9p that brings this run's programs, udev
# rule and scripts in and the results out; prints the results and fails on any failed check.
# Exit status 77 (skipped, with the reason) where QEMU or the image cannot be had.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
device_program=$1 dump_program=$2 rule=$3 work=$4
# Time for one boot and the checks under emulation; a normal run takes well under a minute.
boot_timeout=300

skip() { echo "SKIP: $*"; exit 77; }

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || skip "qemu-system-x86_64 is not installed (tools/install-deps.sh installs it)"
"$qemu" -accel help 2>/dev/null | grep -qx tcg || skip "this QEMU has no software emulation (tcg)"

started=$(date +%s)
status=0
image=$(bash "$here/build-image.sh") || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || { echo "FAIL: the test machine could not be built"; exit 1; }
built=$(date +%s)

rm -rf "$work"
mkdir -p "$work/share/results"
share=$work/share
cp "$device_program" "$share/uinput_vm_device"
cp "$dump_program" "$share/input_event_dump"
cp "$rule" "$share/70-quelmora-uinput.rules"
install -m 755 "$here/guest-prepare.sh" "$share/prepare"
install -m 755 "$here/guest-check.sh" "$share/check"
install -m 755 "$here/guest-session.sh" "$share/session"
cp "$here/sway.config" "$share/sway.config"
# The seat's user reads the programs and scripts.
chmod -R a+rX "$share"
chmod a+rx "$work"

# KVM is not used: on these machines a KVM boot did not get past the kernel's decompressor.
console=$work/console.log
timeout --kill-after=10 "$boot_timeout" "$qemu" \
  -accel tcg -cpu max -smp 2 -m 1024 -nographic -no-reboot \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "console=ttyS0 panic=-1 loglevel=4 systemd.show_status=false" \
  -drive "file=$image/root.img,if=virtio,format=raw,snapshot=on" \
  -virtfs "local,path=$share,mount_tag=quelmora,security_model=none,id=quelmora" \
  -nic none </dev/null >"$console" 2>&1 || status=$?
booted=$(date +%s)

results=$share/results/results
if [ -n "$(find "$image/complete" -newermt "@$started")" ]; then
  echo "test machine: $image, built now in $((built - started)) s"
else
  echo "test machine: $image, cached"
fi
echo "boot and checks: $((booted - built)) s"
[ -f "$share/results/times" ] && awk '{ printf "  %s at %s s of the guest'"'"'s uptime\n", $1, $2 }' "$share/results/times"
[ -f "$results" ] && grep -v '^DONE$' "$results"
if [ ! -f "$results" ] || ! grep -qx DONE "$results" || grep -q '^FAIL ' "$results"; then
  [ "$status" -eq 124 ] && echo "FAIL: the test machine did not finish within $boot_timeout s"
  echo "--- console (last 60 lines) ---"
  tail -n 60 "$console"
  for log in "$share"/results/*.log; do
    [ -f "$log" ] || continue
    echo "--- ${log##*/} (last 30 lines) ---"
    tail -n 30 "$log"
  done
  exit 1
fi
echo "all checks passed"
