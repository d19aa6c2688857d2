"""The finish screen's offers, ticked, do what they say: OK starts the
installed program (nyxexitcode.exe plays it and writes a marker file from its
folder) and opens the README in the Windows folder's Notepad."""
import time

from lib.checks import check, check_equal
from lib.registry import scenario
from lib.setup_windows import controls, wait_control, wait_named

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
OUT = "C:\\out"


@scenario("finishing/finish-screen-opens-the-program-and-the-readme")
def finish_screen_offers(m):
    m.copy_in(m.built("setup.exe"), SETUP)
    m.copy_in(m.built("nyxexitcode.exe"), DIST + "\\nyxexitcode.exe")
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    m.write_bytes(OUT + "\\placeholder", b"")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Finish App", "VERSION:1.0", "INITIALFOLDER:Finish App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH", "</GUI>",
        "<MISCELLANEOUS>",
        "OPENPROGRAM:<PROGRAMFOLDER>\\nyxexitcode.exe " + OUT + "\\opened.txt 0 from-finish",
        "OPENREADME:<PROGRAMFOLDER>\\readme.txt", "</MISCELLANEOUS>",
        "<INSTALL>", "nyxexitcode.exe<TO><PROGRAMFOLDER>", "readme.txt<TO><PROGRAMFOLDER>",
        "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")

    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    target = controls(m, "frmWizard1")["lblInstallPath"].text
    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "cmdFinish", run, 60)
    shown = controls(m, "frmWizard1")
    check_equal((shown["chkFinish"].checked, shown["chkReadme"].checked), ("1", "1"),
                "both offers ticked")
    m.screenshot("finish-screen", wait_named(m, "frmWizard1", run))
    m.driver.click("@frmWizard1", "@cmdFinish")
    check_equal(run.exit_code(), 0, "exit code after OK")

    deadline = time.monotonic() + 30
    while not m.exists(OUT + "\\opened.txt"):
        check(time.monotonic() < deadline, "the program was not started")
        time.sleep(0.2)
    time.sleep(0.5)
    lines = m.read_bytes(OUT + "\\opened.txt").decode("utf-8").splitlines()
    check_equal(lines, [target, "from-finish"], "the program's folder and arguments")

    deadline = time.monotonic() + 30
    while not any("readme" in w.text.lower() or "notepad" in w.text.lower()
                  for w in m.driver.windows()):
        check(time.monotonic() < deadline,
              f"Notepad did not open the README: {[w.text for w in m.driver.windows()]}")
        time.sleep(0.5)
