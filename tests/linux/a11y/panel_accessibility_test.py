#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The panel as a screen-reader user meets it: through the desktop's accessibility bus
(AT-SPI, read with pyatspi) and the keyboard alone, on the real program.

    panel_accessibility_test.py PROGRAM
"""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import DesktopSession, wait_until  # noqa: E402

PROGRAM = None
TIMEOUT = 20

# What a screen reader says for each control: role and name, in the panel's tab order.
CONTROLS = [
    ("push button", "Iniciar"),
    ("push button", "Detener"),
    ("slider", "Umbral"),
    ("progress bar", "Nivel de señal"),
    ("slider", "Primer límite de duración"),
    ("check box", "Sordos"),
    ("check box", "Sonoros"),
    ("combo box", "Acción"),
    ("slider", "Segundo límite de duración"),
    ("progress bar", "Duración"),
    ("check box", "Permitir doble click"),
    ("push button", "Salir"),
    ("push button", "Minimizar"),
    ("check box", "Eliminar ruido"),
]
# What Tab visits while detection is stopped (the meters are read, not visited), and while it
# runs (the enable set leaves these).
TAB_STOPPED = [n for r, n in CONTROLS if r != "progress bar" and n != "Detener"]
TAB_RUNNING = ["Detener", "Umbral", "Primer límite de duración", "Segundo límite de duración",
               "Salir", "Minimizar"]
# Which texts label which control, besides its own name.
LABELS = {
    "Umbral": {"Umbral / Nivel de señal"},
    "Nivel de señal": {"Umbral / Nivel de señal"},
    "Primer límite de duración": {"Duración ventana de captura", "Corta"},
    "Segundo límite de duración": {"Duración ventana de captura", "Larga"},
    "Duración": {"Duración ventana de captura"},
}


def walk(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


class PanelAccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(PROGRAM)
        import pyatspi  # after the session: it finds the accessibility bus there

        cls.pyatspi = pyatspi
        cls.session.start_program()
        cls.app = wait_until(cls.find_app, TIMEOUT, step=0.2)
        if cls.app is None:
            cls.session.close()
            raise RuntimeError("the program never appeared on the accessibility bus:\n" +
                               cls.session.log("program.log"))
        cls.window = wait_until(lambda: cls.session.window("--name", "^Quelmora$"), TIMEOUT)
        wait_until(lambda: cls.named("Iniciar") is not None, TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    @classmethod
    def find_app(cls):
        desktop = cls.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == cls.session.program_process.pid:
                    return app
            except Exception:  # an application that has gone away meanwhile
                continue
        return None

    @classmethod
    def named(cls, name, role=None):
        for accessible in walk(cls.app):
            if accessible.name == name and (role is None or accessible.getRoleName() == role):
                return accessible
        return None

    def panel(self):
        """The panel's window: the application's first child, whatever it is called now."""
        return self.app.getChildAtIndex(0) if self.app.childCount else None

    def control(self, name):
        accessible = self.named(name)
        self.assertIsNotNone(accessible, name)
        return accessible

    def focused(self):
        for accessible in walk(self.app):
            state = accessible.getState()
            if state.contains(self.pyatspi.STATE_FOCUSED) and accessible.getRoleName() != "dialog":
                return accessible.name
        return None

    def act(self, name, action):
        accessible = self.control(name)
        # A press runs as an animated click, a moment later: what it disables follows then.
        wait_until(lambda: accessible.getState().contains(self.pyatspi.STATE_ENABLED), 3)
        actions = accessible.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        self.assertIn(action, names, "%s %s" % (name, accessible.getState().getStates()))
        actions.doAction(names.index(action))

    def value(self, name):
        return self.control(name).queryValue().currentValue

    def focus_panel(self):
        self.session.xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.2)

    def tab_cycle(self, count):
        seen = [self.focused()]
        for _ in range(count):
            self.session.key("Tab")
            wait_until(lambda: self.focused() != seen[-1], 2)
            seen.append(self.focused())
        return seen

    # The cases run in this order, on one program: each leaves the panel stopped and shown.
    def test_1_every_control_is_named_described_and_labelled(self):
        for role, name in CONTROLS:
            with self.subTest(name):
                accessible = self.named(name, role)
                self.assertIsNotNone(accessible, "%s %r" % (role, name))
                self.assertTrue(accessible.description, name)
        self.assertIsNotNone(self.panel())
        # The meters are indicators with values on their ranges.
        level = self.control("Nivel de señal").queryValue()
        self.assertEqual(level.maximumValue, 30)
        duration = self.control("Duración").queryValue()
        self.assertEqual((duration.minimumValue, duration.maximumValue), (1, 300))
        self.assertEqual(self.value("Umbral"), 15)
        for name, labels in LABELS.items():
            with self.subTest(labels=name):
                relations = self.control(name).getRelationSet()
                by = set()
                for relation in relations:
                    if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                        by |= {relation.getTarget(i).name for i in range(relation.getNTargets())}
                self.assertTrue(labels <= by, "%s labelled by %s" % (name, by))

    def test_2_tab_reaches_every_enabled_control_in_order(self):
        self.focus_panel()
        self.assertEqual(self.focused(), "Iniciar")
        self.assertEqual(self.tab_cycle(len(TAB_STOPPED)), TAB_STOPPED + ["Iniciar"])
        self.session.key("shift+Tab")
        self.assertTrue(wait_until(lambda: self.focused() == "Eliminar ruido", 2))
        self.session.key("Tab")

    def test_3_after_iniciar_the_focus_is_on_detener_and_back(self):
        self.focus_panel()
        self.assertEqual(self.focused(), "Iniciar")
        self.session.key("Return")
        self.assertTrue(wait_until(lambda: self.focused() == "Detener", 3), self.focused())
        self.assertEqual(self.tab_cycle(len(TAB_RUNNING)), TAB_RUNNING + ["Detener"])
        self.session.key("Return")
        self.assertTrue(wait_until(lambda: self.focused() == "Iniciar", 3), self.focused())

    def test_4_toggling_eliminar_ruido_through_the_bus_rescales(self):
        self.act("Eliminar ruido", "Toggle")
        self.assertTrue(wait_until(lambda: self.value("Umbral") == 45, 3), self.value("Umbral"))
        self.assertEqual(self.control("Umbral").queryValue().maximumValue, 90)
        self.assertEqual(self.control("Nivel de señal").queryValue().maximumValue, 90)
        self.act("Eliminar ruido", "Toggle")
        self.assertTrue(wait_until(lambda: self.value("Umbral") == 15, 3), self.value("Umbral"))
        self.assertEqual(self.control("Umbral").queryValue().maximumValue, 30)

    def test_5_a_threshold_moved_by_keys_reaches_detection_at_once(self):
        # Without noise removal (a steady tone is what the suppressor removes), on 0..90.
        self.act("Eliminar ruido", "Toggle")
        wait_until(lambda: self.value("Umbral") == 45, 3)
        self.focus_panel()
        self.control("Umbral").queryComponent().grabFocus()
        self.assertTrue(wait_until(lambda: self.focused() == "Umbral", 3))
        self.session.key("Home")  # the top end: the threshold at the top of the scale
        self.assertTrue(wait_until(lambda: self.value("Umbral") == 0, 2))
        self.act("Iniciar", "Press")
        wait_until(lambda: self.value("Duración") <= 1, 3)

        def longest_run_during(seconds):
            player = subprocess.Popen(
                ["pacat", "--playback", "--raw", "--format=s16le", "--rate=16000",
                 "--channels=1", "--device=vspk", self.session.tone(seconds)],
                env=self.session.env)
            longest = 0
            while player.poll() is None:
                longest = max(longest, self.value("Duración"))
                time.sleep(0.05)
            return longest

        self.assertLessEqual(longest_run_during(1.5), 1)
        # The keyboard, while running: the bottom end, the threshold at 0.
        self.control("Umbral").queryComponent().grabFocus()
        wait_until(lambda: self.focused() == "Umbral", 3)
        self.session.key("End")
        self.assertTrue(wait_until(lambda: self.value("Umbral") == 90, 2))
        self.assertGreater(longest_run_during(1.5), 50)
        self.act("Detener", "Press")
        self.act("Eliminar ruido", "Toggle")
        wait_until(lambda: self.value("Umbral") == 30, 3)

    def window_state(self):
        result = subprocess.run(["xprop", "-id", self.window, "WM_STATE"], env=self.session.env,
                                capture_output=True, text=True)
        return result.stdout

    def test_6_minimised_without_a_tray_keeps_its_name_and_a_second_start_restores_it(self):
        self.act("Minimizar", "Press")
        self.assertTrue(wait_until(lambda: "Iconic" in self.window_state(), 5),
                        self.window_state())
        self.assertEqual(self.panel().name, "Quelmora", "the minimised panel lost its name")
        # The keyboard's way back: starting the program again.
        second = subprocess.run([PROGRAM], env=self.session.env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stdout)
        self.assertTrue(wait_until(lambda: "Normal" in self.window_state(), 5),
                        self.window_state())
        self.assertEqual(self.panel().name, "Quelmora")

    def test_7_the_tray_menu_is_read_and_chosen_through_the_bus(self):
        self.session.start_tray()
        self.act("Minimizar", "Press")
        self.assertTrue(wait_until(lambda: self.session.window("--name", "^Quelmora$") is None,
                                   5), "panel still shown")
        # A pop-up menu is no child of the application: a screen reader meets it through the
        # focus events of its items.
        focused = []
        listener = lambda event: focused.append(event.source) if event.detail1 else None
        self.pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        from gi.repository import GLib

        def idle():
            while GLib.MainContext.default().iteration(False):
                pass

        try:
            for round_ in range(3):
                with self.subTest(round=round_):
                    icon = wait_until(lambda: self.session.window("--class", "quelmora"),
                                      TIMEOUT)
                    self.assertIsNotNone(icon, "no tray icon")
                    self.session.xdotool("mousemove", "--window", icon, "8", "8", "click", "3")
                    time.sleep(0.4)  # the menu grabs the keyboard once it is mapped
                    focused.clear()
                    self.session.key("Down")
                    first = wait_until(
                        lambda: next((a for a in focused if a.getRoleName() == "menu item"),
                                     None), 5, idle=idle)
                    self.assertIsNotNone(first, "no menu item took the focus")
                    menu = first.parent
                    items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
                    self.assertEqual([i.name for i in items],
                                     ["Iniciar", "Detener", "Maximizar", "Salir"])
                    actions = items[2].queryAction()
                    actions.doAction(0)
                    self.assertTrue(wait_until(
                        lambda: self.session.window("--name", "^Quelmora$"), 5),
                        "panel still hidden")
                    self.assertIsNone(self.session.program_process.poll(), "the program died")
                    if round_ < 2:
                        self.act("Minimizar", "Press")
                        wait_until(lambda: self.session.window("--name", "^Quelmora$") is None,
                                   5)
        finally:
            self.pyatspi.Registry.deregisterEventListener(listener,
                                                          "object:state-changed:focused")

    def test_8_salir_ends_with_zero(self):
        self.act("Salir", "Press")
        self.assertEqual(self.session.program_process.wait(timeout=TIMEOUT), 0)


if __name__ == "__main__":
    # An installed copy when the package test asks for one, else the built program.
    PROGRAM = os.path.abspath(os.environ.get("QUELMORA_PROGRAM_UNDER_TEST") or sys.argv[1])
    sys.argv.pop(1)
    unittest.main(verbosity=2)
