#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small StatusNotifier watcher and host of the tests' own, on the session bus it is given.

It owns org.kde.StatusNotifierWatcher, registers itself as a host, keeps the items that
register, and takes commands on standard input, one a line, answering each with one JSON line
on standard output:

    items                      the registered items' bus names
    menu                       the first item's menu (com.canonical.dbusmenu): [[id, label]...]
    click LABEL                the host's menu: that item chosen ("clicked" event)
    context X Y                the item asked for its own context menu at X,Y
    activate X Y               the item's primary activation (a left click on the icon)
"""
import json
import os
import sys

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""
ITEM_PATH = "/StatusNotifierItem"


class Host:
    def __init__(self, bus):
        self.bus = bus
        self.items = []  # (bus name, object path)
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        bus.register_object("/StatusNotifierWatcher", info, self.on_call, self.on_get, None)
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                             "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE,
                             self.on_owner_changed)

    def on_call(self, bus, sender, path, interface, method, params, invocation):
        (arg,) = params.unpack()
        if method == "RegisterStatusNotifierItem":
            # A bus name (the item at the usual path) or a path on the sender's connection.
            item = (sender, arg) if arg.startswith("/") else (arg, ITEM_PATH)
            if item not in self.items:
                self.items.append(item)
            bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                            "StatusNotifierItemRegistered", GLib.Variant("(s)", (item[0],)))
        invocation.return_value(None)

    def on_get(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [service + path for service, path in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def on_owner_changed(self, bus, sender, path, interface, signal, params):
        name, _, new_owner = params.unpack()
        if not new_owner:
            self.items = [i for i in self.items if i[0] != name]

    def call(self, destination, path, interface, method, args, reply_type=None):
        # The program may be asking the watcher something at the same moment: the host keeps
        # answering while it waits for its own reply, as a desktop's panel does.
        done = []
        self.bus.call(destination, path, interface, method, args,
                      GLib.VariantType(reply_type) if reply_type else None,
                      Gio.DBusCallFlags.NONE, 10000, None,
                      lambda bus, result: done.append(result))
        context = GLib.MainContext.default()
        while not done:
            context.iteration(True)
        return self.bus.call_finish(done[0])

    def item(self):
        if not self.items:
            raise RuntimeError("no item")
        return self.items[0]

    def menu(self):
        service, path = self.item()
        menu_path = self.call(service, path, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
                              "(v)").unpack()[0]
        self.call(service, menu_path, "com.canonical.dbusmenu", "AboutToShow",
                  GLib.Variant("(i)", (0,)))
        _, layout = self.call(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
        entries = []
        for child in layout[2]:
            item_id, properties, _ = child
            if properties.get("type") == "separator" or not properties.get("visible", True):
                continue
            entries.append([item_id, properties.get("label", "").replace("&", "")])
        return menu_path, entries

    def command(self, line):
        words = line.split()
        if not words:
            return None
        if words[0] == "items":
            return [service for service, _ in self.items]
        if words[0] == "menu":
            return self.menu()[1]
        if words[0] == "click":
            label = line.split(" ", 1)[1]
            menu_path, entries = self.menu()
            ids = [i for i, text in entries if text == label]
            if not ids:
                raise RuntimeError("no item %r in %r" % (label, entries))
            service, _ = self.item()
            self.call(service, menu_path, "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)))
            return "ok"
        if words[0] in ("context", "activate"):
            service, path = self.item()
            method = "ContextMenu" if words[0] == "context" else "Activate"
            self.call(service, path, "org.kde.StatusNotifierItem", method,
                      GLib.Variant("(ii)", (int(words[1]), int(words[2]))))
            return "ok"
        raise RuntimeError("unknown command %r" % line)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    host = Host(bus)
    loop = GLib.MainLoop()

    def owned(*_):
        # A host of its own name, as a desktop's panel would hold.
        Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierHost-%d" % os.getpid(),
                                       Gio.BusNameOwnerFlags.NONE, None, None)
        print(json.dumps("ready"), flush=True)

    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, owned, lambda *_: loop.quit())

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        try:
            answer = {"ok": host.command(line.strip())}
        except Exception as error:  # reported to the test, which fails with it
            answer = {"error": str(error)}
        print(json.dumps(answer), flush=True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
