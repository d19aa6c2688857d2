"""Running host processes with a timeout on everything, never leaving any behind.

Every child runs in its own session, so that a timeout can end it together
with whatever it started.
"""
import os
import signal
import subprocess
import tempfile
import time


class Timeout(Exception):
    pass


class Result:
    def __init__(self, cmd, returncode, stdout, stderr):
        self.cmd = cmd
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def describe(self):
        text = f"$ {' '.join(self.cmd)}\n  exit {self.returncode}\n"
        if self.stdout.strip():
            text += "  stdout: " + self.stdout.strip().replace("\n", "\n          ") + "\n"
        if self.stderr.strip():
            text += "  stderr: " + self.stderr.strip().replace("\n", "\n          ") + "\n"
        return text


def _kill_group(popen):
    try:
        os.killpg(popen.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        popen.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


class Background:
    """A child started now and collected later with finish().

    Its output goes to files, not pipes: Wine programs leave helpers behind
    (the wineserver, the desktop's explorer) that inherit the output handles,
    so the end of a pipe would wait for them; the end of the child is what
    counts."""

    def __init__(self, cmd, env=None, cwd=None, log=None):
        self.cmd = [str(c) for c in cmd]
        self.log = log
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.popen = subprocess.Popen(
            self.cmd, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=self.out, stderr=self.err, start_new_session=True)

    def running(self):
        return self.popen.poll() is None

    def _collected(self, returncode):
        texts = []
        for f in (self.out, self.err):
            f.seek(0)
            texts.append(f.read().decode("utf-8", errors="replace"))
            f.close()
        result = Result(self.cmd, returncode, *texts)
        if self.log:
            self.log(result.describe())
        return result

    def finish(self, timeout):
        try:
            self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            self._collected("timeout")
            raise Timeout(f"{' '.join(self.cmd)} did not end within {timeout} s")
        return self._collected(self.popen.returncode)

    def kill(self):
        if self.popen.poll() is None:
            _kill_group(self.popen)


def run(cmd, timeout, env=None, cwd=None, log=None):
    return Background(cmd, env=env, cwd=cwd, log=log).finish(timeout)


def wait_until(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)
