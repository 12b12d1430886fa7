#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need on Debian 12, and any packages named as
# arguments; skips what is there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # engine peers and the replay tool
  libfftw3-dev libspeexdsp-dev libsndfile1-dev libsoxr-dev
  # platform: X11 injection, PulseAudio capture, Qt panel, the replay tool's pictures
  libx11-dev libxtst-dev libxrandr-dev libpulse-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  # tests: a headless X server, a virtual microphone, speech clips, a tray, a window manager
  xvfb xauth x11-utils xdotool trayer openbox fonts-dejavu-core
  # tests: the accessibility bus read as a screen reader does, a private session bus
  at-spi2-core python3-pyatspi python3-gi dbus
  # tests: a headless Wayland compositor with XWayland
  weston xwayland
  # platform: the compositor's virtual pointer and keyboard, the panel native on Wayland, the
  # desktop notice; tests: a headless sway, xdg-shell for the tests' own window, a session bus
  libwayland-dev libwayland-bin qt6-wayland sway wayland-protocols dbus-daemon
  pulseaudio pulseaudio-utils espeak-ng sox
  # tests: a Debian 12 virtual machine whose kernel has /dev/uinput (built with debootstrap)
  qemu-system-x86 debootstrap busybox-static kmod cpio e2fsprogs
  # tests: the same virtual microphone on PipeWire, with a session bus of its own
  pipewire wireplumber pipewire-pulse
  # tests: the Python model the engine is checked against
  python3
  # tests: the tuning window read as a screen reader reads it (a session bus, AT-SPI)
  dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # tests: a process's peak memory
  time
  # tests: the menu entry and the metainfo validators, the manual pages' formatter
  desktop-file-utils appstream groff-base
  # the Windows build, cross-compiled and tested under wine (the wine wrapper is only recommended
  # by wine64, and recommendations are skipped)
  g++-mingw-w64-x86-64-posix wine64 wine
  # the Windows installer
  nsis
  # the test command's check of the sources with the tree's .clang-tidy
  clang-tidy
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
