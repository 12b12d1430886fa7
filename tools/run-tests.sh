#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program, the sanitizer engine builds and the Windows build
# (with its wine prefix), starts a virtual microphone, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# CI's builds keep the tree warning-clean.
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMORA_WERROR=ON
tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELMORA_PLATFORM=OFF \
  -DQUELMORA_SANITIZE=ON -DQUELMORA_BENCH=OFF -DQUELMORA_WERROR=ON
# ThreadSanitizer: only the engine and capture tests whose threads share data.
tools/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMORA_PLATFORM=OFF \
  -DQUELMORA_TSAN=ON -DQUELMORA_BENCH=OFF -DQUELMORA_WERROR=ON --target quelmora_threaded_tests
tools/build-windows.sh build-win -DQUELMORA_WERROR=ON

mic_dir=$(mktemp -d /tmp/quelmora-mic.XXXXXX)
trap 'tools/virtual-mic.sh stop "$mic_dir"' EXIT
tools/virtual-mic.sh start "$mic_dir"
export PULSE_SERVER="unix:$mic_dir/native"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Every suite runs even when one fails, so one run shows every failure.
status=0
ctest --test-dir build-asan --output-on-failure -j 2 || status=1
ctest --test-dir build-tsan --output-on-failure -j 2 -L threads || status=1
ctest --test-dir build --output-on-failure -j 2 || status=1
ctest --test-dir build-win --output-on-failure -j 2 || status=1
exit $status
