#!/usr/bin/env python3
"""Demo: builds a distribution folder with the sample definition enciphered
inside setup.exe, runs the real x64 setup.exe under Wine as a user would and
shows what it did.

The setup deciphers its definition ("/DATDIAG" also writes it out), shows
its splash and then its main window (for now the classic window, which the
test driver clicks through: Install Now, the licence, the completion window),
and installs the sample application. Screenshots go to build/demo/screenshots.
"""
import sys
from pathlib import Path

sys.dont_write_bytecode = True
REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from lib import display, setup_windows, wine  # noqa: E402

BUILD = REPO / "build" / "win64"
WORK = REPO / "build" / "demo"
DIST = "C:\\NYX Demo"


def say(text):
    print(f"demo: {text}", flush=True)


def main():
    shots = WORK / "screenshots"
    shots.mkdir(parents=True, exist_ok=True)
    log = open(WORK / "demo.log", "w", encoding="utf-8")
    xvfb = display.Xvfb()
    dsp = xvfb.start()
    machine = None
    try:
        say("preparing a clean Wine prefix...")
        template = wine.make_template(WORK / "prefix-template", dsp, log.write, reuse=True)
        machine = wine.Machine(template, WORK / "prefix", dsp, BUILD, shots, "demo", log.write)

        say(f"distribution folder {DIST}: setup.exe with the sample definition as resource 17")
        machine.copy_in(BUILD / "setup.exe", DIST + "\\setup.exe")
        # The sample application, built beside setup.exe, is part of the distribution.
        machine.copy_in(BUILD / "nyxnotes.exe", DIST + "\\nyxnotes.exe")
        files = REPO / "samples" / "demo" / "files"
        for path in files.rglob("*"):
            if path.is_file():
                machine.copy_in(path, DIST + "\\" + str(path.relative_to(files)).replace("/", "\\"))
        machine.copy_in(REPO / "samples" / "demo" / "NYXset.dat", "C:\\plain\\NYXset.dat")
        machine.must(BUILD / "nyxcipher.exe", "embed", DIST + "\\setup.exe",
                     "C:\\plain\\NYXset.dat")
        exe = machine.read_bytes(DIST + "\\setup.exe")
        say(f"setup.exe is {len(exe)} bytes; the definition is stored enciphered "
            f"({'not ' if b'NYX Demo Notes' not in exe else ''}readable as plain text)")

        say("running setup.exe /DATDIAG: the setup deciphers its definition and writes it out,")
        say("then shows its splash (SHOWWELCOME:) and its main window")
        run = machine.start(DIST + "\\setup.exe", "/DATDIAG", cwd_win=DIST)
        first = setup_windows.wait_for(
            machine, lambda w: setup_windows.is_splash(w) or setup_windows.is_install_window(w),
            "splash or main window", run=run)
        if setup_windows.is_splash(first):
            machine.screenshot("splash", first)
        window = setup_windows.wait_install_window(machine, run)
        machine.screenshot("main-window", window)
        plain = machine.read_bytes(DIST + "\\NYXset-noenc.dat").decode("cp1252")
        say("NYXset-noenc.dat (line 1, the cipher marker, is emptied):")
        for number, line in enumerate(plain.split("\r\n")[:-1], 1):
            print(f"  {number:3}  {line}")

        target = setup_windows.folder_text(machine, window.text)
        say(f"the main window offers {target}; clicking Install Now")
        outcome = setup_windows.install_now(machine, run, window.text)
        code = run.exit_code(timeout_s=60)
        say(f"{outcome}, exit code {code}; installed files:")
        root = machine.host_path(target)
        for path in sorted(root.rglob("*")):
            if path.is_file():
                print(f"  {target}\\{path.relative_to(root)}".replace("/", "\\"))
        log_text = machine.read_bytes(DIST + "\\Install Log-NYXDemoNotes.txt").decode("cp1252")
        say("the install log's last lines:")
        for line in log_text.splitlines()[-12:]:
            print(f"  {line}")

        say("running setup.exe from a folder without its files: the notice window")
        machine.copy_in(BUILD / "setup.exe", "C:\\empty\\setup.exe")
        run = machine.start("C:\\empty\\setup.exe", cwd_win="C:\\empty")
        machine.driver.wait_window("Notice")
        window, _ = machine.driver.list("Notice")
        shot = machine.screenshot("notice", window)
        machine.driver.click("Notice", "OK")
        say(f"notice closed with OK, exit code {run.exit_code()}")
        say(f"screenshots of the notice: {shot} and its window alone in {shots}")
    finally:
        if machine:
            machine.shutdown()
        xvfb.stop()
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
