#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test binary in a network namespace of its own (the program's one-instance socket is
# in the abstract namespace, which belongs to it) without mapping the caller to root: its
# desktop sessions run as an ordinary user. Root gets the namespace directly and the tests
# drop to the user nobody themselves; an ordinary user keeps its own uid inside.
if [ "$(id -u)" = 0 ]; then
  exec unshare --net -- "$@"
fi
exec unshare --net --map-current-user -- "$@"
