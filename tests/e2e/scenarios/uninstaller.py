"""The real uninstaller (nyxuninstaller.exe of the win64 tree) on an
installation laid out by hand as a setup leaves it: its files, a document
folder it made, an overwritten shared file with its backup and index, a
settings folder it made in the user's application data (with a file of the
user's own in it), a link in its own Start-menu group, registry keys and its
Add/Remove Programs entry under HKEY_CURRENT_USER, and NYXun.dat.

It runs as Uninstall-Demo.exe from the program folder: a silent "/AUTO" run,
an interactive run answered through the driver, a run on a cut definition
file, and "/PROCREG:" with the self-registering test DLL. The uninstaller
removes its own file in a second process started from a copy in the
temporary folder; that copy deletes itself on its end, so the checks wait a
moment for the folder to go.
"""
import time

from lib import setup_windows
from lib.checks import Failure, check, check_equal
from lib.registry import scenario

PROGRAM = "C:\\Program Files\\Demo"
UNINSTALLER = PROGRAM + "\\Uninstall-Demo.exe"
DEFINITION = PROGRAM + "\\NYXun.dat"
SETTINGS = "C:\\users\\{user}\\AppData\\Roaming\\NYX Demo"
GROUP = "C:\\users\\{user}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Demo"
TEMP = "C:\\users\\{user}\\Temp"
SHARED = "C:\\Shared\\shared.ini"
KEY = "HKCU\\Software\\NYX Demo"
ENTRY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo 1.0 "
TITLE = "Demo 1.0 "  # NAME & VERSION as the setup joins them
CAPTION = "Uninstall Demo 1.0"
UNREAD_CAPTION = "Uninstall"  # a file that cannot be read names no program
MESSAGE_BOX = "#32770"
PROGRESS_WINDOW = "NyxUninstallProgress"
SELFREG_KEY = "HKCU\\Software\\NYX Test\\Self-Registering DLL"


def user(m):
    users = [p.name for p in (m.prefix / "drive_c" / "users").iterdir()
             if p.is_dir() and p.name != "Public"]
    return users[0]


def places(m):
    u = user(m)
    return SETTINGS.format(user=u), GROUP.format(user=u), TEMP.format(user=u)


def definition_lines(m, cut=False, run_programs=()):
    settings, group, _ = places(m)
    lines = [
        "*" * 64, "*UNINSTALL DEFINITION FILE" + " " * 37 + "*", "*For " + TITLE,
        "*(Created with NYX Setup 1.0.0 - nyxsetup.org)               *", "*" * 64, "",
        "<PROGRAMINFO>", "NAME:Demo", "VERSION:1.0", "TYPE:Application",
        "MANUALUNINSTALLSUPPORT:YES", "REMPROGFOLDER:1", "ADMINREQ:0", "64BITMODE:0",
        "</PROGRAMINFO>", "",
        "<MISCELLANEOUS>", "LANGUAGE:100", "OVFOLDERNUM:1", "REQUIRESELEVATEDADMIN:0",
        "UNINSTALLSHELLREFRESH:0", "</MISCELLANEOUS>", "",
        "<UNINSTALLFILES>",
        settings + "\\settings.ini", PROGRAM + "\\docs\\guide.txt", SHARED,
        PROGRAM + "\\readme.txt", PROGRAM + "\\demo.exe", UNINSTALLER, group + "\\Demo.lnk",
        "--SETUPCREATEDFOLDERSFLAG--", PROGRAM + "\\docs", settings,
        "</UNINSTALLFILES>", "",
        "<REGISTRY>",
        "DELETEVALUE:HKEY_CURRENT_USER\\Software\\NYX Demo<VALUE>Path",
        "DELETEKEY:HKEY_CURRENT_USER\\Software\\NYX Demo",
        "DELETEKEY:HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\"
        + TITLE,
        "</REGISTRY>", "",
        *((["<RUNPROGRAMS>", *run_programs, "</RUNPROGRAMS>", ""]) if run_programs else []),
        "*****END OF UNINSTALL DEFINITION FILE FOR " + TITLE + "*****"]
    if cut:
        lines = lines[:lines.index("<REGISTRY>") + 2]
    return lines


def lay_out(m, cut=False, run_programs=()):
    """The installation, as a setup leaves it; returns the files that must
    survive any run (the user's own)."""
    settings, group, _ = places(m)
    m.copy_in(m.built("nyxuninstaller.exe"), UNINSTALLER)
    for path, content in ((PROGRAM + "\\demo.exe", b"the program"),
                          (PROGRAM + "\\readme.txt", b"read me"),
                          (PROGRAM + "\\docs\\guide.txt", b"the guide"),
                          (SHARED, b"new shared settings"),
                          (PROGRAM + "\\OverwriteFileBackups\\1\\shared.ini", b"old shared settings"),
                          (settings + "\\settings.ini", b"installed settings"),
                          (settings + "\\notes.txt", b"the user's own notes"),
                          (group + "\\Demo.lnk", b"a link")):
        m.write_bytes(path, content)
    m.write_lines(PROGRAM + "\\OverwriteFileBackups\\1\\ovindex.dat",
                  ["shared.ini<TO>" + SHARED, ""])
    m.write_lines(DEFINITION, definition_lines(m, cut, run_programs))
    m.must("reg", "add", KEY, "/v", "Path", "/d", PROGRAM, "/f")
    m.must("reg", "add", ENTRY, "/v", "DisplayName", "/d", "Demo 1.0", "/f")
    m.must("reg", "add", ENTRY, "/v", "UninstallString", "/d",
           f'"{UNINSTALLER}" "{DEFINITION}"', "/f")


def key_exists(m, key):
    return m.wine("reg", "query", key).returncode == 0


def temp_files(m):
    return sorted(p.name for p in m.host_path(places(m)[2]).iterdir())


def wait_gone(m, path, timeout_s=10):
    deadline = time.monotonic() + timeout_s
    while m.exists(path):
        if time.monotonic() > deadline:
            raise Failure(f"{path} still there after {timeout_s} s")
        time.sleep(0.1)


def wait_temp_files(m, expected, timeout_s=10):
    """The second phase's copy goes when that process ends, a moment after
    the program folder."""
    deadline = time.monotonic() + timeout_s
    while temp_files(m) != expected and time.monotonic() < deadline:
        time.sleep(0.1)
    check_equal(temp_files(m), expected, "the temporary folder")


def check_removed(m, temp_before):
    """What a successful removal leaves: nothing of the program, not even the
    uninstaller, its folder or its copy; the old shared file back; the
    user's own file and its folder."""
    settings, group, _ = places(m)
    wait_gone(m, PROGRAM)
    check_equal(m.read_bytes(SHARED), b"old shared settings", "the overwritten file")
    check_equal(m.read_bytes(settings + "\\notes.txt"), b"the user's own notes",
                "the user's own file")
    check(not m.exists(settings + "\\settings.ini"), "settings.ini is still there")
    check(not m.exists(group), "the Start-menu group is still there")
    check(m.exists(group.rsplit("\\", 1)[0]), "the Start menu's Programs folder went")
    check(not key_exists(m, KEY), f"{KEY} is still there")
    check(not key_exists(m, ENTRY), "the Add/Remove Programs entry is still there")
    wait_temp_files(m, temp_before)


@scenario("uninstaller/auto-removes-everything-but-the-users-file")
def auto_removal(m):
    lay_out(m)
    temp_before = temp_files(m)
    # The definition file unquoted, as older setups registered it.
    run = m.start(UNINSTALLER, DEFINITION + " /AUTO", cwd_win=PROGRAM)
    check_equal(run.exit_code(timeout_s=30), 0, "exit code")
    check_removed(m, temp_before)


def message_box(m, run, contains, caption=CAPTION):
    def accept(w):
        return w.cls == MESSAGE_BOX and w.text == caption
    deadline = time.monotonic() + 20
    while True:
        w = setup_windows.wait_for(m, accept, f"a box saying {contains!r}", 20)
        _, controls = m.driver.list(caption)
        text = " ".join(c.text for c in controls if c.cls == "Static")
        if contains in text:
            return w, text
        if time.monotonic() > deadline:
            raise Failure(f"no box saying {contains!r}; the box says {text!r}")
        time.sleep(0.2)


@scenario("uninstaller/interactive-asks-and-tells")
def interactive_removal(m):
    # A program of the list that takes two seconds keeps the progress window
    # on the screen long enough for its picture.
    lay_out(m, run_programs=["C:\\windows\\system32\\ping.exe -n 3 127.0.0.1"])
    temp_before = temp_files(m)
    run = m.start(UNINSTALLER, f'"{DEFINITION}"', cwd_win=PROGRAM)
    box, text = message_box(m, run, "Do you want to completely remove")
    check("Demo 1.0" in text, f"the question names the program: {text!r}")
    m.screenshot("question", box)
    m.driver.click(CAPTION, "Yes")
    progress = setup_windows.wait_for(
        m, lambda w: w.cls == PROGRESS_WINDOW and w.text == CAPTION, "the progress window", 10)
    m.screenshot("progress", progress)
    # The user's notes in the settings folder: the progress window asks
    # whether to delete them; No keeps them.
    box, text = message_box(m, run, "not installed with Demo 1.0")
    check("NYX Demo" in text, f"the question names the folder: {text!r}")
    m.screenshot("other-files", box)
    m.driver.click(CAPTION, "No")
    check_equal(run.exit_code(timeout_s=30), 0, "exit code")
    box, text = message_box(m, run, "successfully removed")
    check("were kept" in text, f"the result names the kept folder: {text!r}")
    m.screenshot("result", box)
    m.driver.click(CAPTION, "OK")
    m.driver.wait_gone(CAPTION)
    check_removed(m, temp_before)


@scenario("uninstaller/no-to-the-question-removes-nothing-and-ends-1602")
def declined_removal(m):
    lay_out(m)
    before = sorted(str(p) for p in m.host_path(PROGRAM).rglob("*"))
    run = m.start(UNINSTALLER, f'"{DEFINITION}"', cwd_win=PROGRAM)
    message_box(m, run, "Do you want to completely remove")
    m.driver.click(CAPTION, "No")
    # The code deployment tools know for a run the user cancelled.
    check_equal(run.exit_code(timeout_s=20), 1602, "exit code after No")
    check_equal(sorted(str(p) for p in m.host_path(PROGRAM).rglob("*")), before,
                "the program folder")
    check(key_exists(m, KEY) and key_exists(m, ENTRY), "registry keys went")


@scenario("uninstaller/cut-definition-file-removes-nothing")
def cut_file(m):
    lay_out(m, cut=True)
    before = sorted(str(p) for p in m.host_path(PROGRAM).rglob("*"))
    run = m.start(UNINSTALLER, f'"{DEFINITION}" /AUTO', cwd_win=PROGRAM)
    box, text = message_box(m, run, "damaged or incomplete", UNREAD_CAPTION)
    check("end line" in text, f"the message says what is wrong: {text!r}")
    m.screenshot("refused", box)
    m.driver.click(UNREAD_CAPTION, "OK")
    check_equal(run.exit_code(timeout_s=20), 2, "exit code")
    check_equal(sorted(str(p) for p in m.host_path(PROGRAM).rglob("*")), before,
                "the program folder")
    check_equal(m.read_bytes(SHARED), b"new shared settings", "the shared file")
    check(key_exists(m, KEY) and key_exists(m, ENTRY), "registry keys went")


@scenario("uninstaller/procreg-registers-listed-files")
def register_later(m):
    m.copy_in(m.built("nyxuninstaller.exe"), UNINSTALLER)
    cases = (("<64BIT>C:\\windows\\system32\\nyxselfreg.dll", "C:\\windows\\system32\\nyxselfreg.dll"),
             (PROGRAM + "\\tools\\nyxselfreg.dll", PROGRAM + "\\tools\\nyxselfreg.dll"))
    for line, dll in cases:
        m.copy_in(m.built("nyxselfreg.dll"), dll)
        m.write_lines(PROGRAM + "\\NYXregisf.dat", [line])
        # As the RunOnce value gives it: nothing quoted, blanks in the folder.
        run = m.start(UNINSTALLER, "/PROCREG:" + PROGRAM, cwd_win="C:\\")
        check_equal(run.exit_code(timeout_s=30), 0, f"exit code for {line}")
        result = m.wine("reg", "query", SELFREG_KEY, "/v", "Registered")
        check(dll.lower() in result.stdout.lower(), f"{dll} registered:\n{result.stdout}")
        check(not m.exists(PROGRAM + "\\NYXregisf.dat"), "NYXregisf.dat is still there")
        m.must("reg", "delete", SELFREG_KEY, "/f")
