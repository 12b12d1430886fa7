#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The "Ajuste de Quelmora" window, driven by keyboard as a carer would drive it, on a private X
server with a window manager, a private session bus with the accessibility bus behind it, and
the virtual microphone. Everything it checks it reads the way a screen reader does (AT-SPI),
from the files it saved, or from a screenshot.

    tuning_window_test.py PROGRAM REPLAY SCREENSHOT_TOOL CLIPS SOURCE_DIR OUT_DIR

Run it in a network namespace of its own (the CTest command does): nothing it starts meets the
caller's session. Exit 0 when every case passes.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

PROGRAM, REPLAY, SCREENSHOT, CLIPS, SOURCE, OUT = sys.argv[1:7]
TITLE = "Ajuste de Quelmora"
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def wait_for(predicate, timeout, step=0.1):
    """The predicate's first true value within the time-out, else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Session:
    """Xvfb + openbox + a session bus, in a scratch folder; closed in reverse order."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.processes = []
        runtime = os.path.join(scratch, "runtime")
        home = os.path.join(scratch, "home")
        os.makedirs(runtime, mode=0o700)
        os.makedirs(home)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "LANG": "C.UTF-8",
        }
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                    "tcp"], pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.start(["openbox", "--sm-disable"])
        # The test's own accessibility client talks to this session.
        os.environ.update(self.env)

    def start(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=getattr(self, "env", None), **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=20)


def keys(env, *names):
    for name in names:
        xdotool(env, "key", "--clearmodifiers", name)
        time.sleep(0.15)


class Window:
    """The program's window as AT-SPI shows it."""

    def __init__(self, pyatspi, process):
        self.pyatspi = pyatspi
        self.process = process
        self.frame = None

    def find_frame(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None:
                continue
            try:
                if app.get_process_id() != self.process.pid:
                    continue
                for j in range(app.childCount):
                    child = app.getChildAtIndex(j)
                    if child is not None and child.name == TITLE:
                        self.frame = child
                        return child
            except Exception:
                continue
        return None

    def nodes(self):
        """Every showing accessible below the window: (role, name, description, object)."""
        found = []

        def walk(node, depth):
            if node is None or depth > 30:
                return
            try:
                if not node.getState().contains(self.pyatspi.STATE_SHOWING):
                    return
                found.append((node.getRoleName(), node.name, node.description, node))
                for k in range(node.childCount):
                    walk(node.getChildAtIndex(k), depth + 1)
            except Exception:
                return

        walk(self.frame, 0)
        return found

    def named(self, name, role=None):
        """The name of the showing accessible with this name or description."""
        for r, n, d, node in self.nodes():
            if name in (n, d) and (role is None or r == role):
                return n
        return None

    def value(self, name):
        for r, n, d, node in self.nodes():
            if name in (n, d):
                try:
                    return node.queryValue().currentValue
                except NotImplementedError:
                    return None
        return None

    def items(self, name):
        """Every item of the named list, the ones scrolled out of sight too."""
        for r, n, d, node in self.nodes():
            if r == "list" and n == name:
                return [node.getChildAtIndex(k).name for k in range(node.childCount)]
        return []

    def dump(self):
        for r, n, d, _ in self.nodes():
            print(f"  {r!r} name={n!r} description={d!r}", flush=True)


def start_program(session, pulse_server, home=None):
    env = dict(session.env, PULSE_SERVER=pulse_server, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_QPA_PLATFORM="xcb")
    if home is not None:
        os.makedirs(home)
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    log = open(os.path.join(session.scratch, "program.log"), "a")
    process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    return process


def open_window(pyatspi, process, session):
    window = Window(pyatspi, process)
    if not check(wait_for(window.find_frame, 20), "the window does not appear on the "
                 "accessibility bus"):
        return None
    found = wait_for(lambda: xdotool(session.env, "search", "--name", "^" + TITLE + "$").stdout
                     .split(), 10)
    if found:
        xdotool(session.env, "windowactivate", "--sync", found[0])
        xdotool(session.env, "windowfocus", "--sync", found[0])
    return window


def screenshot(session, path, window=None):
    subprocess.run([SCREENSHOT, path] + ([window] if window else []),
                   env=dict(session.env, QT_QPA_PLATFORM="xcb"), check=True, timeout=30)


def ppm_colours(path, colours):
    """How many pixels of the screenshot have each colour (0xRRGGBB)."""
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    pixels = data[header.end():]
    counts = {}
    for colour in colours:
        triple = bytes([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255])
        count = 0
        start = pixels.find(triple)
        while start != -1:
            if start % 3 == 0:
                count += 1
            start = pixels.find(triple, start + 3)
        counts[colour] = count
    return counts


def suggestion_record(jsonl):
    line = [l for l in jsonl.splitlines() if '"type":"suggestion"' in l][-1]
    return dict(re.findall(r'"(\w+)":"?([\w]+)"?', line))


def window_values(window):
    """The suggestion as the window words it, in the replay record's fields."""
    ticked = {"marcado": "true", "sin marcar": "false"}
    values = {}

    def setting(caption):
        line = window.named(caption, "label") or ""
        return line[len(caption) + 2:] if line.startswith(caption + ": ") else None

    threshold = setting("Umbral / Nivel de señal") or ""
    m = re.search(r"deslizador en la posición (\d+) de", threshold)
    values["thresholdPosition"] = m.group(1) if m else None
    duration = setting("Duración ventana de captura") or ""
    m = re.search(r"un deslizador en (\d+) y el otro en (\d+)", duration)
    values["limits"] = (m.group(1), m.group(2)) if m else None
    for field, name in (("noiseRemoval", "Eliminar ruido"), ("unvoiced", "Sordos"),
                        ("voiced", "Sonoros"), ("doubleClick", "Permitir doble click")):
        values[field] = ticked.get(setting(name))
    outcome = window.named("Resultado con estos valores", "label") or ""
    m = re.match(r"(\d+) de (\d+) sonidos? darían? un clic", outcome)
    values["fired"], values["sounds"] = (m.group(1), m.group(2)) if m else (None, None)
    values["noiseStarts"] = ("0" if "no inicia ninguna emisión" in outcome else
                             (re.search(r"inicia (\d+) emisi", outcome) or [None, None])[1])
    return values


# Every control of each page, by role and accessible name; all must be showing and named.
PAGE_CONTROLS = {
    "intro": [("push button", "Empezar"), ("push button", "Cerrar"),
              ("label", "Silencio, por favor: 3 segundos"), ("label", "Qué va a pasar")],
    "recording": [("push button", "Detener"), ("progress bar", "Nivel del micrófono"),
                  ("label", "Sonidos oídos"), ("label", "Qué hacer ahora"),
                  ("label", "Tiempo de grabación")],
    "result": [("push button", "Repetir"), ("push button", "Guardar grabación…"),
               ("push button", "Guardar dibujo…"), ("push button", "Cerrar"),
               ("image", "Dibujo de la grabación"), ("label", "Resultado con estos valores"),
               ("list", "Sonidos de la grabación"), ("label", "Eliminar ruido"),
               ("label", "Umbral / Nivel de señal"), ("label", "Duración ventana de captura"),
               ("label", "Sordos"), ("label", "Sonoros"), ("label", "Permitir doble click")],
    "error": [("push button", "Cerrar"), ("label", "Mensaje del micrófono")],
}


def check_page_controls(window, page):
    nodes = window.nodes()
    present = {(r, n) for r, n, _, _ in nodes} | {(r, d) for r, _, d, _ in nodes}
    for role, name in PAGE_CONTROLS[page]:
        check((role, name) in present, f"{page} page: no {role} named or described «{name}»")
    if os.environ.get("QUELMORA_TEST_VERBOSE"):
        window.dump()
    for role, name, _, _ in nodes:
        if role in ("push button", "progress bar", "list", "check box", "text"):
            check(bool(name), f"{page} page: a {role} without an accessible name")


def focused_name(window):
    # A list's current item keeps its focused state while the focus is elsewhere.
    for r, n, _, node in window.nodes():
        try:
            if r != "list item" and node.getState().contains(window.pyatspi.STATE_FOCUSED):
                return n
        except Exception:
            pass
    return None


def case_microphone_error(pyatspi, session):
    """No sound server: the window says so in the capture ring's words."""
    process = None
    try:
        process = start_program(session, "unix:/nonexistent/quelmora/native")
        window = open_window(pyatspi, process, session)
        if window is None:
            return
        message = wait_for(lambda: window.named("Mensaje del micrófono"), 15)
        check(message is not None and message.startswith(
            "Error al abrir el dispositivo de audio A/D "),
            f"microphone error: the window shows {message!r}")
        check(window.named("No se puede abrir el micrófono") is not None,
              "microphone error: no heading")
        check_page_controls(window, "error")
        check(focused_name(window) == "Cerrar", "microphone error: «Cerrar» has not the focus")
        keys(session.env, "Return")
        check(wait_for(lambda: process.poll() is not None, 10),
              "microphone error: «Cerrar» did not end the program")
        check(process.returncode == 0, f"microphone error: exit status {process.returncode}")
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()


def case_tuning(pyatspi, session, clip, picture=None):
    """The clip played into the microphone: the window's proposal is --suggest's."""
    scratch = os.path.join(session.scratch, os.path.basename(clip)[:-4])
    mic = os.path.join(scratch, "mic")
    subprocess.run([os.path.join(SOURCE, "tools/virtual-mic.sh"), "start", mic], check=True,
                   env=session.env, timeout=60)
    pulse = "unix:" + mic + "/native"
    process = None
    try:
        process = start_program(session, pulse, os.path.join(scratch, "home"))
        window = open_window(pyatspi, process, session)
        if window is None:
            return
        check(wait_for(lambda: window.named("Silencio, por favor: 3 segundos"), 10),
              "intro page: no call for quiet")
        check_page_controls(window, "intro")
        check(focused_name(window) == "Empezar", "intro page: «Empezar» has not the focus")

        # The room sounds before «Empezar», as in a real room: the clip's first second of
        # noise plays first, and the recording starts within it, so that its first 3 s are
        # the room alone and the clip's syllables follow.
        played = os.path.join(scratch, "played.wav")
        subprocess.run(["sox", clip, os.path.join(scratch, "pre.wav"), "trim", "0", "1"],
                       check=True, timeout=30)
        subprocess.run(["sox", os.path.join(scratch, "pre.wav"), clip, played], check=True,
                       timeout=30)
        player = subprocess.Popen(["paplay", "--device=vspk", played],
                                  env=dict(session.env, PULSE_SERVER=pulse))
        time.sleep(0.5)
        keys(session.env, "Return")
        check(wait_for(lambda: window.named("Detener"), 5), "«Empezar» did not start recording")
        check_page_controls(window, "recording")
        check((window.named("Qué hacer ahora") or "").startswith("Silencio, por favor: "),
              "recording page: no quiet countdown")
        levels = []
        sounds = []
        while player.poll() is None:
            levels.append(window.value("Nivel del micrófono") or 0)
            sounds.append(window.named("Sonidos oídos") or "")
            time.sleep(0.25)
        time.sleep(1.2)  # the last sound ends and is counted
        sounds.append(window.named("Sonidos oídos") or "")
        check(player.returncode == 0, "paplay failed")
        check(max(levels) > 0, "the level meter never moved")
        counts = [int(s.rsplit(" ", 1)[1]) for s in sounds if s.startswith("Sonidos oídos: ")]
        check(counts and counts == sorted(counts) and counts[-1] >= 1,
              f"the count of sounds heard: {sounds[-3:]}")
        check(focused_name(window) == "Detener", "recording page: «Detener» has not the focus")
        keys(session.env, "Return")
        check(wait_for(lambda: window.named("Repetir"), 10), "«Detener» did not show the result")
        check_page_controls(window, "result")
        # Tab reaches every control of the page, and comes back round.
        reached = [focused_name(window)]
        for _ in range(6):
            keys(session.env, "Tab")
            reached.append(focused_name(window))
        for name in ("Repetir", "Guardar grabación…", "Guardar dibujo…", "Cerrar",
                     "Sonidos de la grabación"):
            check(name in reached, f"result page: Tab never reaches «{name}»: {reached}")
        check(reached[0] == "Repetir" and reached.count("Repetir") == 2,
              f"result page: the focus goes round {reached}")

        saved = os.path.join(scratch, "home", "grabacion.wav")
        # A name typed without its ending gets ".wav".
        typed = saved if picture is not None else saved[:-len(".wav")]
        keys(session.env, "alt+g")
        dialog = wait_for(lambda: xdotool(session.env, "search", "--name",
                                          "^Guardar grabación$").stdout.split(), 10)
        check(dialog, "«Guardar grabación…» opened no file dialog")
        time.sleep(0.3)
        keys(session.env, "ctrl+a")
        xdotool(session.env, "type", "--delay", "20", typed)
        keys(session.env, "Return")
        notice = wait_for(lambda: window.named("Aviso"), 10)
        check(notice == "Grabación guardada en " + saved, f"the notice after saving: {notice!r}")
        check(not [f for f in os.listdir(os.path.dirname(saved)) if f.startswith(".grabacion")],
              "the save left its temporary file")

        shown = window_values(window)
        shot = os.path.join(scratch, "screen.ppm")
        screenshot(session, shot)
        if picture is not None:
            found = xdotool(session.env, "search", "--name", "^" + TITLE + "$").stdout.split()
            screenshot(session, os.path.join(OUT, picture), found[0] if found else None)
        replay = subprocess.run([REPLAY, "--suggest", "--jsonl", saved], capture_output=True,
                                text=True, timeout=60)
        check(replay.returncode == 0, f"quelmora-replay --suggest on the saved file: "
              f"{replay.returncode} {replay.stderr}")
        if replay.returncode == 0:
            record = suggestion_record(replay.stdout)
            print(f"  window: {shown}\n  replay: {record}", flush=True)
            for field in ("thresholdPosition", "noiseRemoval", "unvoiced", "voiced",
                          "doubleClick", "fired", "noiseStarts"):
                check(shown[field] == record[field],
                      f"{field}: the window shows {shown[field]}, --suggest says {record[field]}")
            check(shown["limits"] == tuple(sorted((record["limitA"], record["limitB"]), key=int)),
                  f"durations: the window shows {shown['limits']}, --suggest says "
                  f"{record['limitA']} and {record['limitB']}")
            check(shown["sounds"] == str(int(record["fired"]) + int(record["rejected"])),
                  f"sounds: the window counts {shown['sounds']}")
            # The clip's six syllables fire (a blip after one may count as a sound of its own).
            check(int(shown["fired"] or 0) >= 6, f"the clip's six syllables: {shown['fired']} fired")

        # The picture on screen: the fired boxes' green, the level's blue, the threshold's red.
        colours = ppm_colours(shot, [0xc6efce, 0xc0392b, 0xe67e22])
        check(colours[0xc6efce] > 2000, f"the picture's fired boxes: {colours[0xc6efce]} pixels")
        check(colours[0xc0392b] > 300, f"the picture's threshold: {colours[0xc0392b]} pixels")
        check(colours[0xe67e22] > 100, f"the picture's strip: {colours[0xe67e22]} pixels")
        # One line per sound, each with its fate, as many fired as the outcome says.
        sound_lines = [line for line in window.items("Sonidos de la grabación")
                       if line.startswith("Sonido ")]
        fired = [line for line in sound_lines if "): disparada (click izquierdo)" in line]
        check(str(len(sound_lines)) == shown["sounds"] and str(len(fired)) == shown["fired"],
              f"the list of sounds: {sound_lines}")

        # "Repetir" records again; a recording shorter than the room part proposes nothing.
        keys(session.env, "alt+r")
        check(wait_for(lambda: window.named("Detener"), 5), "«Repetir» did not record again")
        keys(session.env, "Return")
        nothing = wait_for(lambda: window.named("Resultado con estos valores"), 10) or ""
        check(nothing.startswith("No se oyó ningún sonido"), f"a short repeat: {nothing!r}")
        check(window.named("Umbral / Nivel de señal", "label") is None,
              "a short repeat still shows values")
        keys(session.env, "alt+c")
        check(wait_for(lambda: process.poll() is not None, 10), "«Cerrar» did not end the program")
        # Nothing but what the carer saved: no settings, no file dialog history. Caches (fonts)
        # are not settings, and libpulse makes its own client cookie, as for the program.
        home = os.path.join(scratch, "home")
        leftovers = sorted(os.path.relpath(os.path.join(folder, f), home)
                           for folder, _, files in os.walk(home) for f in files
                           if not os.path.relpath(folder, home).startswith((".cache",
                                                                           ".config/pulse")))
        check(leftovers == ["grabacion.wav"], f"files written in the home folder: {leftovers}")
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        subprocess.run([os.path.join(SOURCE, "tools/virtual-mic.sh"), "stop", mic],
                       env=session.env, timeout=60)


def main():
    scratch = tempfile.mkdtemp(prefix="quelmora-tuning.")
    session = Session(scratch)
    try:
        import pyatspi  # once the session's bus is in the environment
        cases = [("microphone error", lambda: case_microphone_error(pyatspi, session))]
        # Pink and brown noise of the tuning clips, 10 dB under the syllables.
        for clip, picture in (("pink-10", "tuning-window.png"), ("brown-10", None)):
            cases.append((f"tuning on {clip}", lambda clip=clip, picture=picture: case_tuning(
                pyatspi, session, os.path.join(CLIPS, clip + ".wav"), picture)))
        for name, case in cases:
            print(f"case: {name}", flush=True)
            begun = time.monotonic()
            try:
                case()
            except Exception:
                FAILURES.append(name + ": " + traceback.format_exc())
                print(traceback.format_exc(), flush=True)
            print(f"  {time.monotonic() - begun:.1f} s", flush=True)
    finally:
        session.close()
        # What the programs said, when something failed or when asked for.
        if FAILURES or os.environ.get("QUELMORA_TEST_VERBOSE"):
            for folder, _, files in os.walk(scratch):
                for name in files:
                    if name == "program.log":
                        with open(os.path.join(folder, name), errors="replace") as log:
                            print(f"--- {os.path.join(folder, name)}\n{log.read()}", flush=True)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(FAILURES)} failure(s)", flush=True)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
