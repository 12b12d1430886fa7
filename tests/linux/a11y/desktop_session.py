# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for the accessibility tests: an X server, a session bus, the accessibility
bus with its registry, a virtual microphone and, when asked, a tray; then the program itself.

Everything is started by the test on sockets of its own, inside the network namespace CTest
starts it in (the program's one-instance name belongs to it): nothing is taken from the
caller's environment.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "..", "tools")


def wait_until(predicate, timeout, step=0.05, idle=None):
    """Polls `predicate` until it is true (returns its value) or `timeout` seconds pass (None).
    `idle` runs between polls (a main loop's iteration)."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return None
        if idle:
            idle()
        time.sleep(step)


class DesktopSession:
    def __init__(self, program, tray=False, window_manager=True):
        self.program = program
        self.dir = tempfile.mkdtemp(prefix="quelmora-a11y.")
        self.processes = []
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "home", ".config"),
            "LANG": "C.UTF-8",
        }
        os.makedirs(self.env["HOME"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        try:
            self._start_display()
            self._start_buses()
            self._start_mic()
            if window_manager:
                self._start_window_manager()
            if tray:
                self.start_tray()
        except BaseException:
            self.close()
            raise
        # pyatspi and the helpers find the buses and the display through the environment.
        os.environ.update(self.env)

    def _spawn(self, args, log, env=None, **kwargs):
        with open(os.path.join(self.dir, log), "ab") as out:
            process = subprocess.Popen(args, env=env or self.env, stdout=out,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read, write = os.pipe()
        # -noreset: without it the server resets, dropping the window manager's settings, each
        # time its last client leaves (between two short-lived xdotool calls, say).
        self._spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", "-noreset"], "xvfb.log", pass_fds=(write,))
        os.close(write)
        number = b""
        end = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise RuntimeError("Xvfb gave no display")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_buses(self):
        address = "unix:path=" + os.path.join(self.dir, "session-bus")
        self._spawn(["dbus-daemon", "--session", "--nofork", "--address=" + address],
                    "session-bus.log")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if not wait_until(lambda: os.path.exists(os.path.join(self.dir, "session-bus")), 10):
            raise RuntimeError("no session bus")
        # The accessibility bus and its registry, found through org.a11y.Bus on the session bus.
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    "a11y-bus.log")
        reply = wait_until(lambda: self._a11y_address(), 15, step=0.1)
        if not reply:
            raise RuntimeError("no accessibility bus")

    def _a11y_address(self):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else None

    def _start_window_manager(self):
        self._spawn(["openbox", "--sm-disable"], "openbox.log")
        if not wait_until(lambda: self._window_manager_running(), 20):
            raise RuntimeError("no window manager on %s:\n%s%s" % (
                self.env["DISPLAY"], self.log("openbox.log"), self.log("xvfb.log")))

    def _window_manager_running(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                capture_output=True, text=True)
        return "window id" in result.stdout

    def _start_mic(self):
        mic = os.path.join(self.dir, "mic")
        subprocess.run(["bash", os.path.join(TOOLS, "virtual-mic.sh"), "start", mic],
                       env=self.env, check=True, stdout=subprocess.DEVNULL)
        self.mic = mic
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(mic, "native")

    def start_tray(self):
        self.tray = self._spawn(
            ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
             "120", "--heighttype", "pixel", "--height", "24", "--transparent", "false"],
            "trayer.log")
        if not wait_until(lambda: self.window("--name", "^panel$"), 20):
            raise RuntimeError("no tray")

    def start_program(self, extra_env=None):
        env = dict(self.env)
        # Qt's bridge to the accessibility bus, on whatever the desktop's settings say.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env.update(extra_env or {})
        self.program_process = self._spawn([self.program], "program.log", env=env)
        return self.program_process

    def window(self, *search):
        """The first visible X window that `xdotool search` finds, or None."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", *search], env=self.env,
                                capture_output=True, text=True)
        ids = result.stdout.split()
        return ids[0] if ids else None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.08)

    def play(self, clip):
        subprocess.run(["pacat", "--playback", "--raw", "--format=s16le", "--rate=16000",
                        "--channels=1", "--device=vspk", clip], env=self.env, check=True)

    def tone(self, seconds, volume=0.1):
        """A steady 440 Hz tone, made once: 16 kHz mono 16-bit."""
        path = os.path.join(self.dir, "tone-%g.raw" % seconds)
        if not os.path.exists(path):
            subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", "-e",
                            "signed-integer", "-t", "raw", path, "synth", str(seconds), "sine",
                            "440", "vol", str(volume)], env=self.env, check=True)
        return path

    def speech(self):
        """"pa" from espeak-ng after half a second of silence."""
        wav = os.path.join(self.dir, "pa.wav")
        raw = os.path.join(self.dir, "pa.raw")
        if not os.path.exists(raw):
            subprocess.run(["espeak-ng", "-w", wav, "pa"], env=self.env, check=True)
            subprocess.run(["sox", "-R", "-D", wav, "-r", "16000", "-c", "1", "-b", "16", "-e",
                            "signed-integer", "-t", "raw", raw, "silence", "1", "0.01", "0.5%",
                            "reverse", "silence", "1", "0.01", "0.5%", "reverse", "pad", "0.5",
                            "0.5"], env=self.env, check=True)
        return raw

    def log(self, name):
        try:
            with open(os.path.join(self.dir, name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if getattr(self, "mic", None):
            subprocess.run(["bash", os.path.join(TOOLS, "virtual-mic.sh"), "stop", self.mic],
                           env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)
