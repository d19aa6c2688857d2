"""The finish screen's offers, ticked, do what they say: OK starts the
installed program (nyxexitcode.exe plays it and writes a marker file from its
folder), opens the README in the Windows folder's Notepad and the web page in
the program the system opens .html files with (nyxpageviewer.exe, made that
program for the test). Every text of the wizard's first and finish screens,
also those the form paints, can be read through the windows' own texts."""
import time

from lib.checks import check, check_equal
from lib.registry import scenario
from lib.setup_windows import controls, wait_control, wait_named

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
OUT = "C:\\out"


VIEWER = "C:\\viewer\\nyxpageviewer.exe"
PAGE = "http://nyx.example/thanks?from=setup"


def make_html_viewer(m):
    """Makes nyxpageviewer.exe the program that opens .html files."""
    m.copy_in(m.built("nyxpageviewer.exe"), VIEWER)
    for view in ("64", "32"):
        classes = "HKLM\\Software\\Classes"
        m.must("reg", "add", classes + "\\.html", "/ve", "/d", "NyxTestPage", f"/reg:{view}", "/f")
        m.must("reg", "add", classes + "\\NyxTestPage\\shell\\open\\command", "/ve", "/d",
               f'"{VIEWER}" "%1"', f"/reg:{view}", "/f")


def visible_texts(m, window):
    """The texts of the window's visible child windows, as WM_GETTEXT gives them."""
    _, found = m.driver.list("@" + window)
    return [c.text for c in found if c.visible and c.text]


@scenario("finishing/finish-screen-opens-the-program-and-the-readme")
def finish_screen_offers(m):
    make_html_viewer(m)
    m.copy_in(m.built("setup.exe"), SETUP)
    m.copy_in(m.built("nyxexitcode.exe"), DIST + "\\nyxexitcode.exe")
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    m.write_bytes(OUT + "\\placeholder", b"")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Finish App", "VERSION:1.0", "INITIALFOLDER:Finish App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH", "</GUI>",
        "<MISCELLANEOUS>",
        "OPENPROGRAM:<PROGRAMFOLDER>\\nyxexitcode.exe " + OUT + "\\opened.txt 0 from-finish",
        "OPENREADME:<PROGRAMFOLDER>\\readme.txt", "OPENURLINSTALL:" + PAGE, "</MISCELLANEOUS>",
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

    # The web page went to the program that opens .html files, with its address.
    marker = "C:\\viewer\\pages-opened.txt"
    deadline = time.monotonic() + 30
    while not m.exists(marker):
        check(time.monotonic() < deadline, "the web page was not opened")
        time.sleep(0.2)
    time.sleep(0.3)
    opened = m.read_bytes(marker).decode("utf-8").splitlines()
    check_equal(len(opened), 1, f"one start of the page viewer: {opened}")
    check(opened[0].strip().endswith(" " + PAGE), f"started with the address: {opened}")


@scenario("finishing/every-visible-text-of-the-wizard-can-be-read")
def wizard_texts_readable(m):
    """The sentences the wizard paints on its form (the welcome, the finish
    sentence, the instructions) are there as window texts, beside those of
    its controls; the screens look as they did (screenshots)."""
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\app.exe", b"MZ")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Readable App", "VERSION: 3.1", "INITIALFOLDER:Readable App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH", "</GUI>",
        "<MISCELLANEOUS>", "OPENPROGRAM:<PROGRAMFOLDER>\\app.exe<UNCHECKED>", "</MISCELLANEOUS>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")

    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    first = visible_texts(m, "frmWizard1")
    m.screenshot("readable-first-screen", wait_named(m, "frmWizard1", run))
    welcome = [t for t in first if t.startswith("Welcome to the install wizard for Readable App 3.1")]
    check(welcome, f"the welcome sentence is a window text: {first}")
    named = controls(m, "frmWizard1")
    for painted in ("lblMainTitle", "lblMainInstructions"):
        check(painted in named and named[painted].visible and named[painted].text,
              f"{painted} carries its text: {sorted(named)}")

    # The picture buttons show no caption but are named.
    check_equal((named["cmdGoNext"].text, named["cmdGoEnd"].text), ("Next", "Cancel"),
                "the picture buttons' names")
    nameless = [c.name for c in named.values() if c.visible and c.cls == "Button" and not c.text]
    check(not nameless, f"every button names itself: {nameless}")

    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "cmdFinish", run, 60)
    finish = visible_texts(m, "frmWizard1")
    m.screenshot("readable-finish-screen", wait_named(m, "frmWizard1", run))
    check("Readable App 3.1  has been successfully installed on your computer!" in finish,
          f"the finish sentence is a window text: {finish}")
    check(not any(t.startswith("Welcome to") for t in finish),
          f"the first screen's sentence went with it: {finish}")
    m.driver.click("@frmWizard1", "@cmdFinish")
    check_equal(run.exit_code(), 0, "exit code after OK")
