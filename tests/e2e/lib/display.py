"""Xvfb servers (one per worker of the run), and screenshots of them."""
import os
import signal
import subprocess
from pathlib import Path

from . import proc

WIDTH, HEIGHT, DEPTH = 1280, 1024, 24


class Xvfb:
    def __init__(self):
        self.popen = None
        self.display = None

    def start(self, first=77, attempts=40, timeout=20):
        """Starts on the first free display from :first. The server's lock
        file guards the number; a taken one fails fast and the next is tried."""
        for number in range(first, first + attempts):
            if Path(f"/tmp/.X{number}-lock").exists() or \
                    Path(f"/tmp/.X11-unix/X{number}").exists():
                continue
            self.popen = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{WIDTH}x{HEIGHT}x{DEPTH}",
                 "-nolisten", "tcp", "-noreset"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            display_name = f":{number}"
            if proc.wait_until(lambda: self.popen.poll() is not None or
                               self._answers(display_name), timeout) and \
                    self.popen.poll() is None:
                self.display = display_name
                return display_name
            self.stop()
        raise RuntimeError("Xvfb could not start on any display from "
                           f":{first} to :{first + attempts - 1}")

    @staticmethod
    def _answers(display_name):
        result = subprocess.run(["xdpyinfo", "-display", display_name],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=10)
        return result.returncode == 0

    def stop(self):
        if self.popen and self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait(timeout=5)
        self.popen = None


def screenshot(display, path, crop=None, log=None):
    """Saves the whole screen to `path`; with crop=(left, top, width, height)
    also `<path stem>-window.png` holding just that rectangle."""
    env = dict(os.environ, DISPLAY=display)
    proc.run(["import", "-window", "root", str(path)], timeout=30, env=env, log=log)
    if crop:
        left, top, width, height = crop
        cropped = path.with_name(path.stem + "-window.png")
        proc.run(["convert", str(path), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                  str(cropped)], timeout=30, log=log)
