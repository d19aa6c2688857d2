"""Links made by a real install: a shell link into every location keyword's
folder (the user's and all users'), one with arguments, an icon index and a
minimised window, a program group, an internet shortcut and the uninstall
link, read back through the shell's own link object; and the wizard's
Desktop box, which, cleared, keeps the desktop link from being made."""
import time

from lib import setup_windows
from lib.checks import Failure, check, check_equal
from lib.registry import scenario
from lib.setup_windows import controls, wait_named

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
TOOLS = "C:\\tools"
PROBE = TOOLS + "\\nyxprobe.exe"
TARGET = "C:\\Program Files\\Link App"
APP = TARGET + "\\app.exe"
README = TARGET + "\\readme.txt"
LOG_NAME = "Install Log-LinkApp.txt"
UNINSTALLER = TARGET + "\\Uninstall-LinkApp.exe"

# The shell's folder ids of the location keywords.
FOLDER_IDS = {"DESKTOPUSER": 0x00, "DESKTOPALL": 0x19, "STARTMENUUSER": 0x0B,
              "STARTMENUALL": 0x16, "PROGRAMSUSER": 0x02, "PROGRAMSALL": 0x17,
              "STARTUPUSER": 0x07, "STARTUPALL": 0x18}


def probe(m, *steps):
    """nyxprobe's answer lines, each split at its tabs."""
    result = m.must(PROBE, *steps)
    return [line.split("\t") for line in result.stdout.splitlines() if line]


def shell_folders(m):
    """The folder of each location keyword, as the shell names it."""
    args = []
    for folder_id in FOLDER_IDS.values():
        args += ["special", hex(folder_id)]
    answers = probe(m, *args)
    folders = {}
    for keyword, answer in zip(FOLDER_IDS, answers):
        check(answer[-1] != "none", f"the shell names no folder for {keyword}")
        folders[keyword] = answer[-1]
    return folders


def read_link(m, path):
    """Target, arguments, working folder, icon file, icon index, show
    command and description of a saved link."""
    answer = probe(m, "read-link", path)[0]
    check(answer[2] != "none", f"{path} cannot be read as a shell link")
    return dict(zip(("target", "arguments", "folder", "icon", "index", "show", "description"),
                    answer[2:]))


def prepare(m, definition_lines):
    m.copy_in(m.built("setup.exe"), SETUP)
    m.copy_in(m.built("nyxprobe.exe"), PROBE)
    m.write_bytes(DIST + "\\app.exe", b"MZ link app")
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    m.write_lines(DIST + "\\NYXset.dat", definition_lines)
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def log_lines(m):
    text = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    return text, text.split("\r\n")


LINKS = [
    "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>App Desktop<ARGUMENTS>/open \"a b\""
    "<ICON><PROGRAMFOLDER>\\app.exe,2<WINDOWSTATE>MIN",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPALL<NAME>App Shared Desktop<WINDOWSTATE>MAX",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTMENUUSER<NAME>App Start",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTMENUALL<NAME>App Shared Start",
    "<PROGRAMFOLDER>\\readme.txt<LOCATION>PROGRAMSUSER\\Link App Tools<NAME>Read Me",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSALL<NAME>Link App",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTUPUSER<NAME>App At Logon",
    "<PROGRAMFOLDER>\\app.exe<LOCATION>STARTUPALL<NAME>App At Every Logon",
    "http://example.com/help<LOCATION>DESKTOPUSER<NAME>Link App Help"
    "<ICON><PROGRAMFOLDER>\\app.exe,1",
    "<UNINSTALLPROGRAM><LOCATION>PROGRAMSALL\\Link App Tools<NAME>Uninstall Link App",
]


@scenario("links/install-makes-every-kind-of-link")
def install_every_kind(m):
    prepare(m, [
        "<PROGRAMINFO>", "NAME:Link App", "VERSION:1.0", "UNINSTALLSUPPORT:1",
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Link App", "</PROGRAMINFO>",
        "<GUI>", "GUITYPE:CLASSIC", "STARTMENUCHECKVISIBLE:1", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe", "readme.txt<TO><PROGRAMFOLDER>",
        "</INSTALL>",
        "<LINKS>", *LINKS, "</LINKS>"])
    folders = shell_folders(m)
    run = m.start(SETUP, cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    m.screenshot("install-window", window)
    outcome = setup_windows.install_now(m, run, window.text)
    if outcome == "notice":
        _, found = m.driver.list(setup_windows.NOTICE)
        raise Failure(f"a notice during the install: {[c.text for c in found if c.visible]}")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of setup.exe")

    normal = {"arguments": "", "folder": TARGET, "icon": APP, "index": "0", "show": "5"}
    expected = {
        folders["DESKTOPUSER"] + "\\App Desktop.lnk":
            dict(normal, target=APP, arguments="/open \"a b\"", index="2", show="7",
                 description="App Desktop"),
        folders["DESKTOPALL"] + "\\App Shared Desktop.lnk":
            dict(normal, target=APP, show="3", description="App Shared Desktop"),
        folders["STARTMENUUSER"] + "\\App Start.lnk":
            dict(normal, target=APP, description="App Start"),
        folders["STARTMENUALL"] + "\\App Shared Start.lnk":
            dict(normal, target=APP, description="App Shared Start"),
        folders["PROGRAMSUSER"] + "\\Link App Tools\\Read Me.lnk":
            dict(normal, target=README, icon=README, description="Read Me"),
        # No subfolder: the program's group, named from NAME: and VERSION:.
        folders["PROGRAMSALL"] + "\\Link App1.0\\Link App.lnk":
            dict(normal, target=APP, description="Link App"),
        folders["STARTUPUSER"] + "\\App At Logon.lnk":
            dict(normal, target=APP, description="App At Logon"),
        folders["STARTUPALL"] + "\\App At Every Logon.lnk":
            dict(normal, target=APP, description="App At Every Logon"),
        folders["PROGRAMSALL"] + "\\Link App Tools\\Uninstall Link App.lnk":
            dict(normal, target=UNINSTALLER, arguments='"' + TARGET + '\\NYXun.dat"', icon=UNINSTALLER,
                 description="Uninstall Link App"),
    }
    for path, want in expected.items():
        got = read_link(m, path)
        for field, value in want.items():
            check_equal(got[field].lower() if field in ("target", "folder", "icon") else got[field],
                        value.lower() if field in ("target", "folder", "icon") else value,
                        f"{field} of {path}")

    url = m.read_bytes(folders["DESKTOPUSER"] + "\\Link App Help.url").decode("cp1252")
    check_equal(url.split("\r\n"), ["[InternetShortcut]", "URL=http://example.com/help",
                                    "IconIndex=1", "IconFile=" + APP, ""],
                "the internet shortcut's lines")

    text, lines = log_lines(m)
    links = text[text.find(" - BEGIN Processing Links"):text.find(" - END Processing Links")]
    check_equal(links.count(" - Link created successfully"), len(LINKS), "links created")
    check("ERROR" not in links, f"the link step logged an error:\n{links}")
    for line in (" - Link is for DesktopUser", " - Link is for DesktopALL",
                 " - Link is for StartMenuUser", " - Link is for StartMenuALL",
                 " - Link is for ProgramsUser", " - Link is for ProgramsALL",
                 " - Link is for StartupUser", " - Link is for StartupALL",
                 " - Link item points to the Uninstall program",
                 " - Folder does not exist so creating it: " + folders["PROGRAMSALL"]
                 + "\\Link App1.0",
                 " - Processing link: http://example.com/help<TO>DESKTOPUSER"):
        check(line in links, f"the log lacks {line!r}")
    check("**PROGRAM INSTALLATION COMPLETE!**" in lines, "the install did not complete")


@scenario("links/wizard-desktop-box-cleared")
def wizard_desktop_cleared(m):
    prepare(m, [
        "<PROGRAMINFO>", "NAME:Link App", "VERSION:1.0", "INITIALFOLDER:Link App",
        "UNINSTALLSUPPORT:1", "</PROGRAMINFO>",
        "<GUI>", "GUITYPE:WIZARD1", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe", "</INSTALL>",
        "<LINKS>",
        "<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPUSER<NAME>App Desktop",
        "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER\\Link App<NAME>App",
        "</LINKS>"])
    folders = shell_folders(m)
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    check_equal(controls(m, "frmWizard1")["chkDesktop"].checked, "1", "the Desktop box at first")
    m.driver.click("@frmWizard1", "@chkDesktop")
    check_equal(controls(m, "frmWizard1")["chkDesktop"].checked, "0", "the Desktop box cleared")
    m.screenshot("desktop-box-cleared", wizard)
    program_folder = controls(m, "frmWizard1")["lblInstallPath"].text
    m.driver.click("@frmWizard1", "@cmdGoNext")
    deadline = time.monotonic() + 60
    while True:
        check(time.monotonic() < deadline, "no finish screen within 60 s")
        shown = controls(m, "frmWizard1")
        if "cmdFinish" in shown and shown["cmdFinish"].visible:
            break
        for w in m.driver.windows():
            if w.name == "CreateDir":
                m.driver.click("@CreateDir", "@Command1")
            if w.name == "Notice1":
                _, found = m.driver.list("@Notice1")
                raise Failure(f"a notice during the install: {[c.text for c in found]}")
        check(run.bg.running(), "setup.exe ended before its finish screen")
        time.sleep(0.1)
    m.driver.click("@frmWizard1", "@cmdFinish")
    check_equal(run.exit_code(), 0, "exit code after OK")

    check(not m.exists(folders["DESKTOPUSER"] + "\\App Desktop.lnk"),
          "a desktop link was made although the Desktop box was cleared")
    got = read_link(m, folders["PROGRAMSUSER"] + "\\Link App\\App.lnk")
    check_equal(got["target"].lower(), (program_folder + "\\app.exe").lower(),
                "the Programs link's target")
    text, _ = log_lines(m)
    check(" - Link not created because the user chose not to allow links to this location"
          in text, "the log does not tell of the refused desktop link")
