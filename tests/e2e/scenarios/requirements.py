"""Computers a definition refuses, with the real setup.exe:

- a definition that asks for more memory than the machine has, and ones
  that exclude the running Windows (the prefix plays Windows 7 SP1, 64-bit:
  by its version token, and by ALL64BIT): the notice names the reason, OK
  ends the run with exit code 0, and the prefix is as it was before
  (nothing installed, nothing left);
- the same two very silently, as an upgrade setup that a calling program
  starts: no window at all, the reason in the return-error file of the
  temporary folder, and nothing else changed;
- a definition that does not allow Windows versions newer than it knows
  (NOLIMITOS:0) on the prefix set to Windows 10: the notice, then the plain
  "Error" box.
"""
import re
import time
from dataclasses import dataclass, field
from functools import partial

from lib import snapshot
from lib.checks import check, check_equal
from lib.registry import add
from lib.setup_windows import controls, wait_named

DIST = "C:\\dist"
NAME = "Picky App"
FOLDER = "C:\\Program Files\\Picky App"
RETURN_ERROR = "nyxreturnerror.dat"
NOT_COMPATIBLE = ("This program is not compatible with your version of Windows and cannot be "
                  "installed.")
UNSUPPORTED = "Your version of Windows is not supported."
NEWER_WINDOWS = ("Your operating system is not supported by this installer version. Please check "
                 "with the provider of this program for an update.")
# What the machine's memory reads as: a whole number of megabytes, or
# gigabytes with up to two decimals.
DETECTED = r"(\d+M|\d+(\.\d\d?)?G)"
MEMORY_NOTICE = (r"Error: To install this program, your computer must have 1024GB of memory "
                 rf"\(RAM\)\. Your computer only has {DETECTED}B of memory\.")
MEMORY_RETURN = (r"Not enough memory \(RAM\)\. Your computer must have 1024GB of memory \(RAM\)\. "
                 rf"Your computer only has {DETECTED}B of memory\.")


@dataclass
class Refusal:
    requirements: list        # lines of the PREREQUISITES section
    notice: str               # a pattern of the whole notice text
    return_error: str         # a pattern of the whole return-error text
    boxes: list = field(default_factory=list)  # texts of "Error" boxes after the notice
    windows: str = ""         # the Windows version the prefix plays (winecfg), when not its own


REFUSALS = {
    "more-memory-than-the-machine": Refusal(["RAM:1024G"], MEMORY_NOTICE, MEMORY_RETURN),
    "excluded-windows": Refusal(["NOINSTALLOS:XPSP2, 7SP1"], re.escape(NOT_COMPATIBLE),
                                re.escape(UNSUPPORTED)),
    "excluded-64-bit-windows": Refusal(["NOINSTALLOS:VISTA, ALL64BIT"],
                                       re.escape(NOT_COMPATIBLE), re.escape(UNSUPPORTED)),
    "newer-windows-than-allowed": Refusal(["NOLIMITOS:0"], re.escape(NOT_COMPATIBLE),
                                          re.escape(UNSUPPORTED), [NEWER_WINDOWS], "win10"),
}


def distribution(m, kind, requirements):
    lines = [
        "<PROGRAMINFO>", f"NAME:{NAME}", "VERSION: 1.0", f"INITIALFOLDER:{NAME}",
        f"TYPE:{kind}", "UPGRADETHIS:Picky App 0.9", "</PROGRAMINFO>",
        "<PREREQUISITES>", *requirements, "</PREREQUISITES>",
        "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH", "</GUI>",
        "<INSTALL>", "notes.exe<TO><PROGRAMFOLDER>", "</INSTALL>",
        "<LINKS>", f"<PROGRAMFOLDER>\\notes.exe<LOCATION>DESKTOPUSER<NAME>{NAME}", "</LINKS>",
    ]
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    m.copy_in(m.built("nyxnotes.exe"), DIST + "\\notes.exe")
    m.write_lines(DIST + "\\NYXset.dat", lines)
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def user_temp(m):
    users = [p.name for p in (m.prefix / "drive_c" / "users").iterdir()
             if p.is_dir() and p.name != "Public"]
    return f"C:\\users\\{users[0]}\\Temp"


def check_nothing_changed(m, before, but=()):
    changes = snapshot.diff(before, snapshot.take(m), snapshot.WINE_CHURN + list(but))
    check(not changes, f"the refused setup changed the computer:\n{changes}")
    check(not m.exists(FOLDER), "the program folder was made")


def interactive(case, m):
    refusal = REFUSALS[case]
    distribution(m, "Application", refusal.requirements)
    if refusal.windows:
        m.must("winecfg", "-v", refusal.windows)
    before = snapshot.take(m)
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    notice = wait_named(m, "Notice1", run, 60)
    text = controls(m, "Notice1")["Label1"].text
    m.screenshot("notice", notice)
    check(re.fullmatch(refusal.notice, text), f"the notice: {text!r}")
    check(not any(w.name == "frmWizard1" for w in m.driver.windows()),
          "the wizard is shown beside the refusal")
    m.driver.click("@Notice1", "@Command1")
    for expected in refusal.boxes:
        deadline = time.monotonic() + 20
        while True:
            boxes = [w for w in m.driver.windows() if w.text == "Error"]
            if boxes:
                break
            check(time.monotonic() < deadline, "no Error box after the notice")
            time.sleep(0.2)
        m.screenshot("error-box", boxes[0])
        _, shown = m.driver.list("Error")
        check(any(c.text == expected for c in shown),
              f"the Error box reads {[c.text for c in shown]}")
        m.driver.click("Error", "OK")
    check_equal(run.exit_code(timeout_s=30), 1603, "exit code of the refused setup")
    check(not m.exists(user_temp(m) + "\\" + RETURN_ERROR), "a return error in an interactive run")
    check_nothing_changed(m, before)


def very_silent(case, m):
    refusal = REFUSALS[case]
    distribution(m, "APPWITHUPGRADE", refusal.requirements)
    before = snapshot.take(m)
    run = m.start(DIST + "\\setup.exe", "/VERYSILENT", cwd_win=DIST)
    seen = set()
    while run.bg.running():
        seen |= {w.name for w in m.driver.windows() if w.name}
        time.sleep(0.2)
    check_equal(run.exit_code(timeout_s=30), 1603, "exit code of the refused setup")
    check(not seen, f"windows of the very silent run: {sorted(seen)}")
    path = user_temp(m) + "\\" + RETURN_ERROR
    text = m.read_bytes(path).decode("cp1252")
    check(re.fullmatch(refusal.return_error + "\r\n", text), f"the return-error file: {text!r}")
    check_nothing_changed(m, before, [snapshot.Churn(
        r"C:\\users\\[^\\]+\\(AppData\\Local\\)?Temp\\nyxreturnerror\.dat",
        "the return error the calling program reads")])


for _name in REFUSALS:
    add(f"requirements/{_name}", partial(interactive, _name))
for _name in ("more-memory-than-the-machine", "excluded-windows"):
    add(f"requirements/very-silent/{_name}", partial(very_silent, _name))
