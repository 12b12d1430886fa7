#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tests/linux/vm/build-image.sh
# Prints the folder of a small Debian 12 machine for the virtual-machine tests, building it first
# when it is not cached: Debian's kernel (vmlinuz), a busybox initramfs (initrd.img) that mounts
# the root and the run's shared folder, and the root itself (root.img, ext4, booted read-only
# through a snapshot). The cache sits outside the build folder, keyed by this script, which
# holds the package list, so a fresh clone on the same machine reuses it. Building needs root
# (debootstrap); concurrent callers wait on one lock and build once.
# Exit status 77 when the machine cannot be built here.
set -euo pipefail

# What the root holds: a seat with systemd-logind, udev and libinput, sway and a native client.
packages=(
  systemd systemd-sysv libpam-systemd dbus dbus-user-session udev kmod acl procps passwd
  sway wev seatd libinput-tools xkb-data fonts-dejavu-core
)
suite=bookworm
user_name=tester
user_id=1000
# The modules the initramfs loads, with their dependencies: the root disk and the shared folder.
initramfs_modules=(virtio_pci virtio_blk ext4 9pnet_virtio 9p)

export PATH="$PATH:/usr/sbin:/sbin"

skip() { echo "SKIP: $*" >&2; exit 77; }
# Standard output carries the image's folder and nothing else: the tools print to the log.
exec 3>&1 1>&2

key=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
cache_root=/var/cache/quelmora-vm
# A finished image is never changed: any user may boot one that root built.
if [ -e "$cache_root/$key/complete" ]; then
  echo "$cache_root/$key" >&3
  exit 0
fi
if ! { mkdir -p "$cache_root" 2>/dev/null && [ -w "$cache_root" ]; }; then
  cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/quelmora-vm"
  mkdir -p "$cache_root"
fi
image="$cache_root/$key"

exec 9>"$cache_root/$key.lock"
flock 9
if [ -e "$image/complete" ]; then
  echo "$image" >&3
  exit 0
fi

[ "$(id -u)" -eq 0 ] || skip "building the virtual machine's root needs root (debootstrap); none cached in $cache_root"
for tool in debootstrap busybox mkfs.ext4 cpio depmod apt-get; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
busybox_bin=$(command -v busybox)
# The initramfs has no libraries: ldd fails on a static binary.
! ldd "$busybox_bin" >/dev/null 2>&1 || skip "busybox is not statically linked (install busybox-static)"

mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
mirror=${mirror:-http://deb.debian.org/debian}

work="$cache_root/$key.build"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
root="$work/root"
started=$(date +%s)

echo "Building the virtual machine in $image (debootstrap from $mirror)" >&2
package_list=$(IFS=,; echo "${packages[*]}")
debootstrap --variant=minbase --include="$package_list" "$suite" "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || {
  cat "$root/debootstrap/debootstrap.log" >>"$work/debootstrap.log" 2>/dev/null || true
  cp "$work/debootstrap.log" "$cache_root/$key.failed.log"
  grep -iE '^(E:|dpkg: error)|error' "$work/debootstrap.log" | tail -20 >&2
  echo "debootstrap failed: see $cache_root/$key.failed.log" >&2
  exit 1
}

# Debian's kernel, unpacked rather than installed: no initramfs generator in the root. The
# host's package lists name it; a machine that never read them reads them first.
download() { ( cd "$work" && apt-get -q -o APT::Sandbox::User=root download "$@" >/dev/null ); }
download linux-image-amd64 || { apt-get -q -o DPkg::Lock::Timeout=600 update && download linux-image-amd64; }
download "$(dpkg-deb -f "$work"/linux-image-amd64_*.deb Depends | sed 's/ .*//')"
# Copied in, not extracted over the root: that would replace its /lib link with a folder.
dpkg-deb -x "$work"/linux-image-6*.deb "$work/kernel"
cp -a "$work/kernel/boot/." "$root/boot/"
cp -a "$work/kernel/lib/." "$root/lib/"
kernel_version=$(ls "$root/lib/modules")
depmod -b "$root" "$kernel_version"
grep -q '^CONFIG_INPUT_UINPUT=m' "$root/boot/config-$kernel_version"

# The seat's user, logged in on the first console at boot: logind gives that session the seat.
chroot "$root" useradd -m -u "$user_id" -s /bin/bash "$user_name"
mkdir -p "$root/etc/systemd/system/getty@tty1.service.d"
cat >"$root/etc/systemd/system/getty@tty1.service.d/autologin.conf" <<CONF
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin $user_name --noclear %I linux
CONF
# The session's login shell hands over to the run's own script, when the run provides one.
cat >"$root/home/$user_name/.bash_profile" <<'PROFILE'
if [ "$(tty)" = /dev/tty1 ] && [ -x /mnt/quelmora/session ]; then
  exec /mnt/quelmora/session
fi
PROFILE
chroot "$root" chown "$user_name:$user_name" "/home/$user_name/.bash_profile"
echo quelmora-vm >"$root/etc/hostname"
echo 0123456789abcdef0123456789abcdef >"$root/etc/machine-id"
mkdir -p "$root/mnt/quelmora"
# Nothing else to start: the run's own service does the work.
for unit in apt-daily.timer apt-daily-upgrade.timer e2scrub_all.timer fstrim.timer \
            systemd-timesyncd.service serial-getty@ttyS0.service; do
  ln -sf /dev/null "$root/etc/systemd/system/$unit"
done
rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/*

# The initramfs: busybox, the modules for the disk and the share, and an init that mounts the
# root, mounts the run's folder inside it, lets the run's script prepare the root (in a chroot,
# with the root's own tools), and starts systemd.
initramfs="$work/initramfs"
mkdir -p "$initramfs"/{bin,dev,proc,sys,newroot,modules}
cp "$busybox_bin" "$initramfs/bin/busybox"
for applet in sh mount umount insmod chroot switch_root sleep poweroff; do
  ln -s busybox "$initramfs/bin/$applet"
done
: >"$initramfs/modules/order"
for module in "${initramfs_modules[@]}"; do
  # The paths it prints include the root.
  modprobe -d "$root" -S "$kernel_version" --show-depends "$module" |
    awk '$1 == "insmod" { print $2 }' | while read -r path; do
      name=$(basename "$path")
      grep -qx "$name" "$initramfs/modules/order" && continue
      cp "$path" "$initramfs/modules/$name"
      echo "$name" >>"$initramfs/modules/order"
    done
done
cat >"$initramfs/init" <<'INIT'
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
while read -r module; do insmod "/modules/$module" 2>/dev/null; done </modules/order
fail() { echo "initramfs: $*"; poweroff -f; }
for attempt in 1 2 3 4 5 6 7 8 9 10; do [ -b /dev/vda ] && break; sleep 0.2; done
mount -t ext4 -o rw /dev/vda /newroot || fail "no root disk"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 quelmora /newroot/mnt/quelmora ||
  fail "no shared folder"
[ -x /newroot/mnt/quelmora/prepare ] && chroot /newroot /mnt/quelmora/prepare
umount /proc /sys /dev 2>/dev/null
exec switch_root /newroot /sbin/init
INIT
chmod +x "$initramfs/init"
( cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1 ) >"$work/initrd.img"

mkdir -p "$work/out"
cp "$root/boot/vmlinuz-$kernel_version" "$work/out/vmlinuz"
mv "$work/initrd.img" "$work/out/initrd.img"
rm -rf "$root/boot/vmlinuz-$kernel_version"
size_mib=$(( $(du -sm "$root" | cut -f1) * 13 / 10 + 256 ))
mkfs.ext4 -q -F -L quelmora-vm -d "$root" "$work/out/root.img" "${size_mib}M"
echo "$kernel_version" >"$work/out/kernel-version"
echo "$(( $(date +%s) - started ))" >"$work/out/build-seconds"
touch "$work/out/complete"
rm -rf "$image"
mv "$work/out" "$image"
echo "Built the virtual machine in $(cat "$image/build-seconds") s" >&2
# Images of earlier versions of this script are of no more use: remove those nobody is building.
for lock in "$cache_root"/*.lock; do
  old=${lock%.lock}
  [ "$old" = "$image" ] && continue
  ( flock -n 8 && rm -rf "$old" "$old.build" "$old.failed.log" "$lock" ) 8<"$lock" || true
done
echo "$image" >&3
