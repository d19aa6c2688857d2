"""Driving setup.exe's windows as a user does: find the classic Install
window, read its folder, click Install Now and answer what comes up until the
completion window's OK ends the run (or a notice stops it)."""
import time

from . import proc, wine
from .checks import Failure
from .driver import Window

# English texts of the message table.
INSTALL_WINDOW_END = "Setup Program"    # the Install window's caption ends so
INSTALL_NOW = "Install Now!"
CANCEL = "Cancel"
CREATE_FOLDER = "Create Folder?"
YES = "Yes"
SUCCESS = "Install Successful"
OK = "OK"
NOTICE = "Notice"
FORM_CLASS = "NyxSetupForm"            # the class of every window of the setup


def wait_for(m, accept, what, timeout_s=30, run=None):
    """The first visible top-level window that `accept` takes; fails after
    `timeout_s`, or at once when `run` (a ProgramRun) ended."""
    deadline = time.monotonic() + timeout_s
    while True:
        for w in m.driver.windows():
            if accept(w):
                return w
        if run is not None and not run.bg.running():
            raise Failure(f"setup.exe ended before {what} appeared")
        if time.monotonic() > deadline:
            names = [w.text or f"<{w.cls}>" for w in m.driver.windows()]
            raise Failure(f"no {what} after {timeout_s} s; windows: {names}")
        time.sleep(0.1)


def is_install_window(w):
    return w.cls == FORM_CLASS and w.text.endswith(INSTALL_WINDOW_END)


def is_splash(w):
    return w.cls == FORM_CLASS and w.text == ""


def wait_install_window(m, run=None, timeout_s=30):
    return wait_for(m, is_install_window, "Install window", timeout_s, run)


def folder_text(m, caption):
    """The folder the Install window's text box shows."""
    _, controls = m.driver.list(caption)
    edits = [c for c in controls if c.cls == "Edit" and c.visible]
    if not edits:
        raise Failure(f"the Install window has no folder text box: {[c.cls for c in controls]}")
    return edits[0].text


def install_now(m, run, caption, observe=None, timeout_s=120, completion=None):
    """Clicks Install Now in the Install window `caption` and answers the
    windows that follow: the disclaimer (Install), the create-folder question
    (Yes) and the completion window (OK, screenshot "completion"). Returns
    "installed" when the run ended after the completion window, or "notice"
    with the notice still open. `observe(window)` sees each other window of
    the setup once, as it appears; `completion(window)` sees the completion
    window before its OK is clicked."""
    m.driver.click(caption, INSTALL_NOW)
    seen = set()
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for w in m.driver.windows():
            if w.cls != FORM_CLASS or w.text == caption:
                continue
            if w.text == CREATE_FOLDER:
                m.screenshot("create-folder", w)
                m.driver.click(CREATE_FOLDER, YES)
                m.driver.wait_gone(CREATE_FOLDER)
            elif w.text == SUCCESS:
                m.screenshot("completion", w)
                if completion:
                    completion(w)
                # OK restarts Windows when a restart is asked for, unless
                # "not now" is ticked: a test machine never restarts.
                _, shown = m.driver.list("@" + w.name)
                restart_no = next((c for c in shown if c.name == "chkRestartNo"), None)
                if restart_no and restart_no.visible and restart_no.checked != "1":
                    m.driver.click(SUCCESS, "@chkRestartNo")
                m.driver.click(SUCCESS, OK)
                return "installed"
            elif w.text == NOTICE:
                return "notice"
            elif w.text.endswith(" Information"):
                _, controls = m.driver.list(w.text)
                install = [c for c in controls if c.cls == "Button" and c.visible and
                           c.plain_text.startswith("Install ")]
                if install:
                    m.screenshot("disclaimer", w)
                    m.driver.click(w.text, install[0].plain_text)
                    m.driver.wait_gone(w.text)
            elif w.text not in seen:
                seen.add(w.text)
                if observe:
                    observe(w)
        if not run.bg.running():
            raise Failure("setup.exe ended during the install without its completion window")
        time.sleep(0.05)
    raise Failure(f"the install did not finish within {timeout_s} s")


class WindowWatch:
    """Waits in the background for a window that may show only briefly (the
    please-wait window): the driver looks every 50 ms from inside the prefix,
    which a scenario's own polling cannot."""

    def __init__(self, m, caption, timeout_ms=60000):
        self.caption = caption
        self.bg = proc.Background([wine.WINE, str(m.driver.exe), "wait-window", caption,
                                   str(timeout_ms)], env=m.env, log=m.log)
        m.background.append(self.bg)
        self.timeout_s = timeout_ms / 1000 + 20

    def window(self):
        """The window as it was first seen; fails when it never appeared."""
        result = self.bg.finish(timeout=self.timeout_s)
        lines = [l for l in result.stdout.splitlines() if l.startswith("window")]
        if result.returncode != 0 or not lines:
            raise Failure(f"no window {self.caption!r} was seen:\n{result.describe()}")
        return Window.parse(lines[0])


# ---- windows found by the setup's own names (any language) -------------------

def wait_named(m, name, run, timeout_s=30):
    """The visible top-level window that the setup names `name`."""
    deadline = time.monotonic() + timeout_s
    while True:
        for w in m.driver.windows():
            if w.name == name:
                return w
        if not run.bg.running():
            raise Failure(f"setup.exe ended before its window {name} appeared")
        if time.monotonic() > deadline:
            names = [(w.name, w.text) for w in m.driver.windows()]
            raise Failure(f"no window {name} after {timeout_s} s; windows: {names}")
        time.sleep(0.1)


def controls(m, window):
    _, found = m.driver.list("@" + window)
    return {c.name: c for c in found if c.name}


def wait_control(m, window, name, run, timeout_s=120):
    """Waits until control `name` of the window is visible."""
    return wait_controls(m, window, name, run, timeout_s)[name]


def wait_controls(m, window, name, run, timeout_s=120):
    """Waits until control `name` of the window is visible; returns all the
    window's named controls as they were at that moment."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        found = controls(m, window)
        c = found.get(name)
        if c and c.visible:
            return found
        if not run.bg.running():
            raise Failure(f"setup.exe ended before {name} was shown")
        time.sleep(0.2)
    raise Failure(f"{name} was not shown within {timeout_s} s")
