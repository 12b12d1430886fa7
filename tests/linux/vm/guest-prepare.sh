#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the test machine, before its systemd starts (run by the initramfs in the chroot of the
# new root, whose writes go to a throw-away snapshot): installs this run's udev rule and the
# service that runs the checks.
set -eu
share=/mnt/quelmora
cp "$share/70-quelmora-uinput.rules" /etc/udev/rules.d/
cat >/etc/systemd/system/quelmora-vm-check.service <<UNIT
[Unit]
Description=Quelmora uinput checks
After=systemd-logind.service systemd-udevd.service

[Service]
Type=oneshot
ExecStart=$share/check
StandardOutput=journal+console
StandardError=journal+console
UNIT
mkdir -p /etc/systemd/system/multi-user.target.wants
ln -sf /etc/systemd/system/quelmora-vm-check.service \
  /etc/systemd/system/multi-user.target.wants/quelmora-vm-check.service
