"""Xvfb servers (one per worker of the run), and screenshots of them."""
import os
import signal
import subprocess
import threading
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
        cut_out(path, crop, log)


def cut_out(path, crop, log=None):
    """Saves `<path stem>-window.png`, the rectangle crop=(left, top, width,
    height) of the picture `path`."""
    left, top, width, height = crop
    cropped = path.with_name(path.stem + "-window.png")
    proc.run(["convert", str(path), "-crop", f"{width}x{height}+{left}+{top}", "+repage",
              str(cropped)], timeout=30, log=log)


class Recording:
    """The whole screen saved again and again, as fast as it can be, into
    `folder` (000.png, 001.png, ...) by a background thread from now until
    stop(). It catches a window state that lasts about a second, which
    finding the window through the driver first can miss on a busy machine."""

    def __init__(self, display, folder, most=500):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=display)
        self.most = most
        self.frames = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._grab, daemon=True)
        self.thread.start()

    def _grab(self):
        while not self.done.is_set() and len(self.frames) < self.most:
            path = self.folder / f"{len(self.frames):03}.png"
            try:
                proc.run(["import", "-window", "root", str(path)], timeout=30, env=self.env)
            except proc.Timeout:
                continue
            if path.is_file():
                self.frames.append(path)

    def stop(self):
        """Ends the recording; the frames in the order they were taken."""
        self.done.set()
        self.thread.join(timeout=60)
        return list(self.frames)
