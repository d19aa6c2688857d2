"""The classic window as a user goes through it: Install Now, the licence in
the disclaimer window, the question that creates the folder, the please-wait
window and the completion window, at 96 and 144 dots per inch."""
from functools import partial

from lib import setup_windows
from lib.checks import check, check_equal
from lib.registry import add
from lib.setup_windows import controls, wait_named

from .wizard_install import DIST, LICENCE, SETUP


def classic_install(dpi, m):
    m.set_dpi(dpi)
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\app.exe", b"MZ classic app")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Classic App", "VERSION: 3.1", "INITIALFOLDER:Classic App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<DISCLAIMER>", *LICENCE, "</DISCLAIMER>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe", "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")
    run = m.start(SETUP, cwd_win=DIST)
    window = wait_named(m, "Install", run)
    m.screenshot("classic-window", window)
    shown = controls(m, "Install")
    for c in shown.values():
        if c.visible:
            check(c.rect.right <= window.client_width + 1 and
                  c.rect.bottom <= window.client_height + 1,
                  f"{c.name} {c.rect} lies outside the window")
    target = shown["Text1"].text
    disclaimers = []
    original = m.screenshot

    def screenshot(name, w=None):
        if name == "disclaimer":
            _, found = m.driver.list(w.text)
            disclaimers.append(" ".join(c.text for c in found))
        return original(name, w)

    m.screenshot = screenshot
    outcome = setup_windows.install_now(m, run, window.text)
    check_equal(outcome, "installed", "outcome of Install Now")
    check_equal(run.exit_code(), 0, "exit code after the completion window")
    check_equal(len(disclaimers), 1, "disclaimer windows shown")
    check(LICENCE[0] in disclaimers[0], f"the disclaimer's text: {disclaimers[0]!r}")
    check_equal(m.read_bytes(target + "\\app.exe"), b"MZ classic app", "installed program")


for _dpi in (96, 144):
    add(f"classic/install-with-disclaimer-{_dpi}dpi", partial(classic_install, _dpi))
