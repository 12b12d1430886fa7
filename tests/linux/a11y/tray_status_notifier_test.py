#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tray menu of the real program on a StatusNotifier host (the tests' own, on a private
session bus): the item registers, its menu lists the four items, and each item does its job,
chosen in the host's own menu, and in the program's menu by mouse and by keyboard.

    tray_status_notifier_test.py PROGRAM
"""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, wait_until  # noqa: E402

PROGRAM = None
TIMEOUT = 20
ITEMS = ["Iniciar", "Detener", "Maximizar", "Salir"]
QUIET = 2.5  # after "pa", how long an unwanted click is waited for


class HostProcess:
    def __init__(self, session):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                                              "status_notifier_host.py")],
            env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        session.processes.append(self.process)
        if json.loads(self.process.stdout.readline()) != "ready":
            raise RuntimeError("the host did not start")

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if "error" in answer:
            raise AssertionError("host: %s: %s" % (command, answer["error"]))
        return answer["ok"]


class ClickCounter:
    """An X window that counts the left-button presses it receives (xev)."""

    def __init__(self, session):
        self.session = session
        self.log = os.path.join(session.dir, "xev.log")
        session._spawn(["xev", "-name", "clicks", "-geometry", "300x200+20+20", "-event",
                        "button"], "xev.log")
        self.window = wait_until(lambda: session.window("--name", "^clicks$"), TIMEOUT)
        if self.window is None:
            raise RuntimeError("no click window")

    def presses(self):
        return self.session.log("xev.log").count("ButtonPress event")

    def take_pointer(self):
        self.session.xdotool("mousemove", "--window", self.window, "150", "100")


class StatusNotifierTrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(PROGRAM)
        import pyatspi  # after the session: it finds the accessibility bus there

        cls.pyatspi = pyatspi
        try:
            cls.host = HostProcess(cls.session)
            cls.clicks = ClickCounter(cls.session)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.host.process.stdin.close()
        cls.session.close()
        cls.host.process.stdout.close()

    def setUp(self):
        self.program = self.session.start_program()
        self.panel = wait_until(lambda: self.session.window("--name", "^Quelmora$"), TIMEOUT)
        self.assertIsNotNone(self.panel, self.session.log("program.log"))

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def shown(self):
        return self.session.window("--name", "^Quelmora$") is not None

    def minimize(self):
        self.session.xdotool("windowactivate", "--sync", self.panel)
        self.press_panel_button("Minimizar")
        self.assertTrue(wait_until(lambda: not self.shown(), 5), "panel still shown")
        self.assertTrue(wait_until(lambda: self.host.ask("items"), 5), "no item registered")

    def press_panel_button(self, name):
        app = self.app()
        for accessible in walk(app):
            if accessible.name == name and accessible.getRoleName() == "push button":
                accessible.queryAction().doAction(0)
                return
        self.fail("no button %r" % name)

    def app(self):
        """This test's program on the accessibility bus (an earlier test's may linger there)."""
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.program.pid:
                        return app
                except Exception:  # an application that has gone away meanwhile
                    continue
            return None

        app = wait_until(find, TIMEOUT, step=0.2)
        self.assertIsNotNone(app, "the program is not on the accessibility bus")
        return app

    def choose(self, way, item):
        if way == "host menu":
            self.host.ask("click " + item)
            return
        # The program's own menu, asked for by the host as for a right click on the icon.
        self.session.xdotool("mousemove", "600", "400")
        self.host.ask("context 600 400")
        menu = wait_until(lambda: self.session.window("--class", "quelmora"), 5)
        self.assertIsNotNone(menu, "no menu")
        time.sleep(0.4)  # the menu grabs pointer and keyboard once it is mapped
        if way == "keyboard":
            self.session.key(*(["Down"] * (ITEMS.index(item) + 1)), "Return")
        else:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", menu],
                                      env=self.session.env, capture_output=True,
                                      text=True).stdout
            values = dict(line.split("=") for line in geometry.split())
            # Four items of equal height fill the menu, give or take its frame.
            height = int(values["HEIGHT"])
            x = int(values["X"]) + int(values["WIDTH"]) // 2
            y = int(values["Y"]) + height * (2 * ITEMS.index(item) + 1) // 8
            self.session.xdotool("mousemove", str(x), str(y))
            time.sleep(0.15)
            self.session.xdotool("click", "1")
        self.assertTrue(wait_until(lambda: self.session.window("--class", "quelmora") is None
                                   or self.shown(), 5), "menu still open")

    def presses_after_pa(self, wait):
        before = self.clicks.presses()
        self.clicks.take_pointer()
        self.session.play(self.session.speech())
        wait_until(lambda: self.clicks.presses() > before, wait)
        time.sleep(QUIET if wait > QUIET else 0.5)
        return self.clicks.presses() - before

    def run_items(self, way):
        self.minimize()
        self.assertEqual([label for _, label in self.host.ask("menu")],
                         ITEMS)
        self.choose(way, "Iniciar")
        time.sleep(0.3)
        self.assertFalse(self.shown(), "Iniciar showed the panel")
        self.assertEqual(self.presses_after_pa(8), 1)
        self.choose(way, "Detener")
        time.sleep(0.3)
        self.assertFalse(self.shown(), "Detener showed the panel")
        self.assertEqual(self.presses_after_pa(QUIET), 0)
        for round_ in range(3):
            with self.subTest(round=round_):
                self.choose(way, "Maximizar")
                self.assertTrue(wait_until(self.shown, 5), "panel still hidden")
                self.assertIsNone(self.program.poll(), "the program died")
                self.minimize()
        # A left click on the icon, as the host reports it, brings the panel back as well.
        self.host.ask("activate 10 10")
        self.assertTrue(wait_until(self.shown, 5), "the icon's click left the panel hidden")
        self.minimize()
        self.choose(way, "Salir")
        self.assertEqual(self.program.wait(timeout=TIMEOUT), 0)

    def test_items_chosen_in_the_hosts_menu(self):
        self.run_items("host menu")

    def test_items_chosen_by_mouse(self):
        self.run_items("mouse")

    def test_items_chosen_by_keyboard(self):
        self.run_items("keyboard")


def walk(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(os.environ.get("QUELMORA_PROGRAM_UNDER_TEST") or sys.argv[1])
    sys.argv.pop(1)
    unittest.main(verbosity=2)
