#!/usr/bin/env python3
"""Demo: the sample project built on Linux with nyxbuild (check, build,
describe), then the real x64 setup.exe it wrote run under Wine as a user
would, and what it did.

The setup deciphers its definition ("/DATDIAG" also writes it out), shows
its splash and then the wizard, which the test driver clicks through as a
user would: the first screen, the licence to agree to, the install and the
finish screen. A second run shows the same setup in the classic window.
Screenshots go to build/demo/screenshots; the ones the README shows are
copied to docs/screenshots.
"""
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from lib import display, setup_windows, wine  # noqa: E402
from lib.setup_windows import controls, wait_control, wait_named  # noqa: E402

BUILD = REPO / "build" / "win64"
NYXBUILD = REPO / "build" / "release" / "nyxbuild"
WORK = REPO / "build" / "demo"
SAMPLE = REPO / "samples" / "demo"
DIST = "C:\\NYX Demo"
CLASSIC = "C:\\NYX Demo Classic"
README_SHOTS = REPO / "docs" / "screenshots"


def say(text):
    print(f"demo: {text}", flush=True)


def shot(machine, name, window):
    """A screenshot of the screen and of `window` alone; the window's goes to
    the README's pictures too."""
    full = machine.screenshot(name, window)
    README_SHOTS.mkdir(parents=True, exist_ok=True)
    shutil.copy(full.with_name(full.stem + "-window.png"), README_SHOTS / f"{name}.png")
    return full


def builder(args, show=True):
    """Runs nyxbuild on the host, shows the command and what it printed."""
    shown = " ".join(str(Path(a).relative_to(REPO)) if str(a).startswith(str(REPO)) else str(a)
                     for a in args)
    say(f"$ build/release/nyxbuild {shown}")
    result = subprocess.run([str(NYXBUILD), *map(str, args)], capture_output=True, text=True)
    if show:
        for line in (result.stdout + result.stderr).splitlines():
            print(f"  {line}")
    if result.returncode != 0:
        raise SystemExit(f"demo: nyxbuild {args[0]} ended with {result.returncode}")
    return result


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

        say("the sample project: samples/demo/NYXset.dat, its files and the program built for x64")
        host_dist = WORK / "dist"
        shutil.rmtree(host_dist, ignore_errors=True)
        shutil.copytree(SAMPLE / "files", host_dist)
        shutil.copy(BUILD / "nyxnotes.exe", host_dist / "nyxnotes.exe")
        builder(["check", SAMPLE / "NYXset.dat", "--dist", host_dist])
        builder(["build", SAMPLE / "NYXset.dat", "--dist", host_dist, "-o", host_dist / "setup.exe",
                 "--arch", "x64"])
        builder(["describe", host_dist / "setup.exe"])
        exe = (host_dist / "setup.exe").read_bytes()
        say(f"setup.exe is {len(exe)} bytes; the definition is stored enciphered "
            f"({'not ' if b'NYX Demo Notes' not in exe else ''}readable as plain text)")
        say(f"distribution folder {DIST} in the Wine prefix: a copy of that folder")
        for path in host_dist.rglob("*"):
            if path.is_file():
                machine.copy_in(path, DIST + "\\" + str(path.relative_to(host_dist)).replace("/", "\\"))

        say("running setup.exe /DATDIAG: the setup deciphers its definition and writes it out,")
        say("then shows its splash (SHOWWELCOME:) and the wizard (GUITYPE:WIZARD2)")
        run = machine.start(DIST + "\\setup.exe", "/DATDIAG", cwd_win=DIST)
        first = setup_windows.wait_for(
            machine, lambda w: setup_windows.is_splash(w) or w.name == "frmWizard1",
            "splash or wizard", run=run)
        if setup_windows.is_splash(first):
            shot(machine, "splash", first)
        wizard = wait_named(machine, "frmWizard1", run)
        plain = machine.read_bytes(DIST + "\\NYXset-noenc.dat").decode("cp1252")
        say("NYXset-noenc.dat (line 1, the cipher marker, is emptied):")
        for number, line in enumerate(plain.split("\r\n")[:-1], 1):
            print(f"  {number:3}  {line}")

        shown = controls(machine, "frmWizard1")
        target = shown["lblInstallPath"].text
        shot(machine, "wizard-first-screen", wizard)
        say(f"the wizard offers {target}; clicking Next")
        machine.driver.click("@frmWizard1", "@cmdGoNext")
        wait_control(machine, "frmWizard1", "txtInfoText", run, 30)
        shot(machine, "wizard-licence", wizard)
        say("the licence: choosing \"I have read this, understand it, and agree to it\", then Next")
        machine.driver.click("@frmWizard1", "@InfoAgree")
        machine.driver.click("@frmWizard1", "@cmdGoNext")
        finish = None
        while finish is None:
            for w in machine.driver.windows():
                if w.name == "CreateDir":
                    machine.driver.click("@CreateDir", "@Command1")
                if w.name == "Notice1":
                    # A notice during the install (a link that could not be
                    # made, for example) is told, then the install goes on.
                    notice = controls(machine, "Notice1")["Label1"].text
                    say(f"a notice during the install: {notice!r}; clicking OK")
                    machine.driver.click("@Notice1", "@Command1")
            c = controls(machine, "frmWizard1").get("cmdFinish")
            if c and c.visible:
                finish = c
            elif not run.bg.running():
                raise SystemExit("demo: setup.exe ended before its finish screen")
        shot(machine, "wizard-finish", wizard)
        say("the finish screen; unticking its offers (nothing is to be opened) and clicking OK")
        for box in ("chkFinish", "chkReadme"):
            c = controls(machine, "frmWizard1")[box]
            if c.visible and c.checked == "1":
                machine.driver.click("@frmWizard1", "@" + box)
        machine.driver.click("@frmWizard1", "@cmdFinish")
        code = run.exit_code(timeout_s=60)
        say(f"installed, exit code {code}; installed into {target}:")
        root = machine.host_path(target)
        for path in sorted(root.rglob("*")):
            if path.is_file():
                print(f"  {target}\\{path.relative_to(root)}".replace("/", "\\"))
        log_text = machine.read_bytes(DIST + "\\Install Log-NYXDemoNotes.txt").decode("cp1252")
        say("the install log's last lines:")
        for line in log_text.splitlines()[-12:]:
            print(f"  {line}")

        say(f"the same setup in the classic window ({CLASSIC}, GUITYPE:CLASSIC, no splash)")
        sample = (SAMPLE / "NYXset.dat").read_text(encoding="cp1252")
        classic = sample.replace("GUITYPE:WIZARD2", "GUITYPE:CLASSIC").replace(
            "SHOWWELCOME:1", "SHOWWELCOME:0")
        (WORK / "classic.dat").write_bytes(classic.encode("cp1252"))
        builder(["build", WORK / "classic.dat", "--dist", host_dist, "-o", WORK / "classic-setup.exe"],
                show=False)
        machine.copy_in(WORK / "classic-setup.exe", CLASSIC + "\\setup.exe")
        run = machine.start(CLASSIC + "\\setup.exe", cwd_win=CLASSIC)
        window = wait_named(machine, "Install", run)
        shot(machine, "classic-window", window)
        machine.driver.click("@Install", "@Command2")
        say(f"classic window closed with Cancel, exit code {run.exit_code()}")

        say("running setup.exe from a folder without its files: the notice window")
        machine.copy_in(BUILD / "setup.exe", "C:\\empty\\setup.exe")
        run = machine.start("C:\\empty\\setup.exe", cwd_win="C:\\empty")
        machine.driver.wait_window("Notice")
        window, _ = machine.driver.list("Notice")
        shot(machine, "notice", window)
        machine.driver.click("Notice", "OK")
        say(f"notice closed with OK, exit code {run.exit_code()}")
        say(f"screenshots: {shots}; the README's in {README_SHOTS}")
    finally:
        if machine:
            machine.shutdown()
        xvfb.stop()
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
