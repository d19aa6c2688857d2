"""An install removed again leaves the computer exactly as it was: the prefix
is recorded before the install (lib/snapshot.py), the program is installed
through the wizard, then removed in each way a user or Windows removes it,
and the prefix after the removal must equal the one before, with the file the
install overwrote holding its old content again.

The ways of removal, one scenario each on its own fresh prefix:
- programs-list: as Windows does it from its list of programs: the entry is
  in `uninstaller --list`, and `uninstaller --remove KEY` runs its
  UninstallString;
- start-menu-link: the Start-menu link to "<UNINSTALLPROGRAM>", its target
  started with its arguments, as a click on it does;
- automatic: the UninstallString with " /AUTO", which removes without a
  window.
And cancel-while-running-programs: Cancel pressed in the wizard while the
setup waits for a program it runs, after the uninstall data was written:
the setup has the uninstaller remove everything it did.

The uninstaller is embedded in setup.exe as RCDATA 5; until the build embeds
it, these scenarios are skipped.
"""
import re
import time
from dataclasses import dataclass
from functools import partial

from lib import pe, proc, shell_link, snapshot, wine
from lib.checks import Failure, check, check_equal, skip_unless
from lib.registry import add
from lib.setup_windows import controls, wait_named

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
NAME = "Round Trip App"
TARGET = "C:\\Program Files\\Round Trip App"
UNINSTALLER = TARGET + "\\Uninstall-RoundTripApp.exe"
UNINSTALL_DATA = TARGET + "\\NYXun.dat"
# What a 32-bit setup (and the x64 build, which plays one) sees as the
# system folder on 64-bit Windows.
SYSTEM = "C:\\windows\\syswow64"
SHARED = "C:\\users\\Public\\Round Trip\\shared.txt"
OLD_SHARED, NEW_SHARED = b"shared, before the install", b"shared, as the install left it"
CU_KEY = "HKEY_CURRENT_USER\\Software\\NYX Round Trip"
LM_KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Round Trip"
SELF_REGISTERED = "HKCU\\Software\\NYX Test\\Self-Registering DLL"
UNINSTALL_KEYS = re.compile(r"HK(?:LM|CU)\\Software\\(?:Wow6432Node\\)?Microsoft\\Windows\\"
                            r"CurrentVersion\\Uninstall\\([^\\]+)", re.IGNORECASE)
USER_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
COMMON_FOLDERS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
# The cancel case: the first program run tells that the step has begun, the
# second keeps the setup waiting until Cancel is pressed.
OUT = "C:\\out"
STARTED = OUT + "\\running-programs.txt"

REGISTRY = [
    f"DELETEVALUE:{CU_KEY}<VALUE>Gone",
    f"DELETEVALUE:{LM_KEY}<VALUE>Gone",
    f"CREATEKEY:{CU_KEY}\\Made",
    f"CREATEKEY:{LM_KEY}\\Made",
    f"SETKEYVALUE:{CU_KEY}\\Made<VALUE>Folder<TO><PROGRAMFOLDER>",
    f"SETKEYVALUE:{LM_KEY}\\Made<VALUE>Folder<TO><PROGRAMFOLDER>",
    f"SETKEYVALUE:{CU_KEY}<VALUE>Mode<TO>new",
    f"SETKEYVALUE:{LM_KEY}<VALUE>Mode<TO>new",
]


def require_uninstaller(m):
    skip_unless(pe.has_rcdata(m.built("setup.exe"), 5),
                "setup.exe carries no uninstaller (RCDATA 5) yet")


def distribution(m, run_programs=()):
    """setup.exe, its files and definition, and what was on the computer
    before: the file the install overwrites, and the values its registry
    statements replace and delete (in both hives)."""
    m.copy_in(m.built("setup.exe"), SETUP)
    m.copy_in(m.built("nyxselfreg.dll"), DIST + "\\nyxselfreg.dll")
    files = {"app.exe": b"MZ round trip app", "readme.txt": b"read me",
             "docs\\guide.txt": b"guide", "roundtrip.dat": b"system data",
             "shared.txt": NEW_SHARED}
    for name, data in files.items():
        m.write_bytes(DIST + "\\" + name, data)
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", f"NAME:{NAME}", "VERSION:1.0", "UNINSTALLSUPPORT:1",
        "INITIALBASEPATH:C:\\Program Files", f"INITIALFOLDER:{NAME}", "</PROGRAMINFO>",
        "<GUI>", "GUITYPE:WIZARD1", "</GUI>",
        "<INSTALL>",
        "app.exe<TO><PROGRAMFOLDER>\\app.exe",
        "readme.txt<TO><PROGRAMFOLDER>",
        "docs\\guide.txt<TO><PROGRAMFOLDER>\\docs\\guide.txt",
        "roundtrip.dat<TO><SYSTEMFOLDER>\\nyxroundtrip.dat",
        "nyxselfreg.dll<TO><SYSTEMFOLDER>\\nyxselfreg.dll",
        "OVERWRITE:1",
        "shared.txt<TO>" + SHARED,
        "</INSTALL>",
        # System files stay on removal (other programs may share them)
        # unless listed here.
        "<UNINSTALLFILES>",
        "<SYSTEMFOLDER>\\nyxroundtrip.dat",
        "<SYSTEMFOLDER>\\nyxselfreg.dll",
        "</UNINSTALLFILES>",
        "<LINKS>",
        f"<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER\\{NAME}<NAME>{NAME}",
        f"<PROGRAMFOLDER>\\app.exe<LOCATION>DESKTOPALL<NAME>{NAME}",
        f"<UNINSTALLPROGRAM><LOCATION>PROGRAMSALL\\{NAME}<NAME>Uninstall {NAME}",
        "</LINKS>",
        "<REGISTRY>", *REGISTRY, "</REGISTRY>",
        *(["<RUNPROGRAMS>", *run_programs, "</RUNPROGRAMS>"] if run_programs else []),
    ])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")
    m.write_bytes(SHARED, OLD_SHARED)
    for key, view in ((CU_KEY, 64), (LM_KEY, 32)):
        for name in ("Mode", "Gone"):
            m.must("reg", "add", key, "/v", name, "/d", "old", f"/reg:{view}", "/f")


# ---- the install ----------------------------------------------------------------

def start_wizard_install(m):
    """Starts setup.exe and goes on from the wizard's first screen (the
    folder it offers must be TARGET); returns the run."""
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    m.screenshot("first-screen", wizard)
    check_equal(controls(m, "frmWizard1")["lblInstallPath"].text, TARGET, "the folder offered")
    m.driver.click("@frmWizard1", "@cmdGoNext")
    return run


def answer_folder_question(m):
    if any(w.name == "CreateDir" for w in m.driver.windows()):
        m.driver.click("@CreateDir", "@Command1")


def install_with_wizard(m):
    run = start_wizard_install(m)
    deadline = time.monotonic() + 60
    while True:
        check(time.monotonic() < deadline, "no finish screen within 60 s")
        shown = controls(m, "frmWizard1")
        if "cmdFinish" in shown and shown["cmdFinish"].visible:
            break
        answer_folder_question(m)
        for w in m.driver.windows():
            if w.name == "Notice1":
                _, found = m.driver.list("@Notice1")
                raise Failure(f"a notice during the install: {[c.text for c in found]}")
        check(run.bg.running(), "setup.exe ended before its finish screen")
        time.sleep(0.1)
    m.screenshot("finish-screen", wait_named(m, "frmWizard1", run))
    m.driver.click("@frmWizard1", "@cmdFinish")
    check_equal(run.exit_code(), 0, "exit code after the finish screen")


@dataclass
class Registration:
    """The program's entry in Windows' list of programs."""
    key: str                # the entry's key name, which `uninstaller --remove` takes
    display_name: str
    uninstall_string: str


def text(data):
    check(data.startswith("sz:"), f"not a string value: {data}")
    return data[len("sz:"):]


def check_installed(before, installed):
    """The install did what the removal must undo (or the round trip would
    prove nothing); returns its entry in the list of programs."""
    changes = snapshot.diff(before, installed)
    whole = f"\nall the changes of the install:\n{changes}"
    user = {k: text(v) for k, v in before.registry[USER_FOLDERS].items()}
    common = {k: text(v) for k, v in before.registry[COMMON_FOLDERS].items()}
    for path in (TARGET + "\\app.exe", TARGET + "\\readme.txt", TARGET + "\\docs\\guide.txt",
                 UNINSTALLER, UNINSTALL_DATA, SYSTEM + "\\nyxroundtrip.dat",
                 SYSTEM + "\\nyxselfreg.dll",
                 f"{user['Programs']}\\{NAME}\\{NAME}.lnk",
                 f"{common['Common Desktop']}\\{NAME}.lnk",
                 f"{common['Common Programs']}\\{NAME}\\Uninstall {NAME}.lnk"):
        check(path in changes.files_added, f"the install did not add {path}" + whole)
    check(SHARED in changes.files_changed, f"the install did not overwrite {SHARED}" + whole)
    cu, lm = "HKCU\\Software\\NYX Round Trip", "HKLM\\Software\\Wow6432Node\\NYX Round Trip"
    folder = {"Folder": "sz:" + TARGET}
    expected = (
        ("keys_added", SELF_REGISTERED, {"Registered": "sz:" + SYSTEM + "\\nyxselfreg.dll"}),
        ("keys_added", cu + "\\Made", folder),
        # The machine's keys are in the 32-bit view, as a 32-bit setup's.
        ("keys_added", lm + "\\Made", folder),
        ("values_changed", (cu, "Mode"), ("sz:old", "sz:new")),
        ("values_changed", (lm, "Mode"), ("sz:old", "sz:new")),
        ("values_removed", (cu, "Gone"), "sz:old"),
        ("values_removed", (lm, "Gone"), "sz:old"),
    )
    for part, item, value in expected:
        check_equal(getattr(changes, part).get(item), value, f"{part} {item}" + whole)

    entries = [(UNINSTALL_KEYS.fullmatch(k).group(1), values)
               for k, values in changes.keys_added.items() if UNINSTALL_KEYS.fullmatch(k)]
    check_equal(len(entries), 1, "entries added to the list of programs" + whole)
    key, values = entries[0]
    entry = Registration(key, text(values.get("DisplayName", "sz:")),
                         text(values.get("UninstallString", "sz:")))
    check_equal(entry.uninstall_string, f'"{UNINSTALLER}" "{UNINSTALL_DATA}"',
                "the entry's UninstallString")
    return entry


def check_removed(m, before, after):
    changes = snapshot.diff(before, after)
    check(not changes, f"the removal left the computer changed:\n{changes}")
    check_equal(m.read_bytes(SHARED), OLD_SHARED, "the overwritten file after the removal")


# ---- the uninstaller's windows ---------------------------------------------------

# The uninstaller's message boxes, captioned "Uninstall " & name & version:
# first the question whether to remove the program, answered Yes, then the
# result, closed with OK.
REMOVAL_QUESTION = (f"Uninstall {NAME}", "Yes")     # (caption contains, button)
REMOVAL_RESULT = (f"Uninstall {NAME}", "OK")


def answer_removal(m, running, timeout_s=60):
    """Answers the uninstaller's question (while `running()` is true) and its
    result window; fails when either never comes. The result comes from the
    uninstaller's copy in the temporary folder, after the first process has
    handed its exit code on and ended. Both boxes have the same caption, so
    each is told by its button: the result may come up before the question
    is seen to go."""
    for step, (caption, button) in (("question", REMOVAL_QUESTION),
                                    ("result", REMOVAL_RESULT)):
        deadline = time.monotonic() + timeout_s
        while True:
            found = box_with_button(m, caption, button)
            if found:
                break
            if step == "question":
                check(running(), f"the uninstaller ended before its {step} window")
            if time.monotonic() > deadline:
                raise Failure(f"no {step} window {caption!r} within {timeout_s} s; windows: "
                              f"{[w.text for w in m.driver.windows()]}")
            time.sleep(0.2)
        m.screenshot("removal-" + step, found)
        m.driver.click(found.text, button)
    deadline = time.monotonic() + 10
    while box_with_button(m, *REMOVAL_RESULT):
        check(time.monotonic() < deadline, "the result window stayed after its OK")
        time.sleep(0.2)


def box_with_button(m, caption, button):
    """The window whose caption holds `caption` and which has `button`, or None."""
    for w in m.driver.windows():
        if caption.lower() not in w.text.lower():
            continue
        try:
            _, controls = m.driver.list(w.text)
        except Failure:
            continue  # gone in the meantime
        if any(c.text.replace("&", "") == button and c.visible for c in controls):
            return w
    return None


def split_command(command):
    """(program, arguments) of a command line whose program is quoted."""
    found = re.fullmatch(r'"([^"]+)"\s*(.*)', command)
    check(found, f"the program of {command!r} is not quoted")
    return found.group(1), found.group(2)


# ---- the ways of removal ---------------------------------------------------------

def through_programs_list(m, entry, installed):
    # Wine's list of programs, a "KEY|||NAME" line each.
    lines = m.must("uninstaller", "--list").stdout.splitlines()
    check(f"{entry.key}|||{entry.display_name}" in lines,
          f"`uninstaller --list` does not show {entry.key}|||{entry.display_name}: {lines}")
    # Wine's uninstaller starts the UninstallString and waits for it.
    remover = proc.Background([wine.WINE, "uninstaller", "--remove", entry.key], env=m.env,
                              log=m.log)
    m.background.append(remover)
    answer_removal(m, remover.running)
    result = remover.finish(timeout=60)
    # It ends with 0 even when it finds no such entry, but then says so.
    check_equal((result.returncode, result.stdout.strip()), (0, ""),
                "exit code and output of `uninstaller --remove`")


def through_start_menu_link(m, entry, installed):
    common = text(installed.registry[COMMON_FOLDERS]["Common Programs"])
    link = shell_link.read(m, f"{common}\\{NAME}\\Uninstall {NAME}.lnk")
    # The argument is quoted: the path holds blanks.
    check_equal((link.target.lower(), link.arguments), (UNINSTALLER.lower(), f'"{UNINSTALL_DATA}"'),
                "the uninstall link's target and arguments")
    # Started as the shell starts a link: in the link's working folder,
    # which is the program folder the removal deletes.
    run = m.start(link.target, link.arguments, cwd_win=link.folder or TARGET)
    answer_removal(m, run.bg.running)
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of the uninstaller")


def automatically(m, entry, installed):
    program, arguments = split_command(entry.uninstall_string)
    run = m.start(program, arguments + " /AUTO")
    # No window: the removal ends by itself.
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of the uninstaller with /AUTO")


def wait_self_removal(m, timeout_s=20):
    """The uninstaller's copy in the temporary folder deletes the uninstaller
    and the program folder a moment after the first one ended; a snapshot
    (which ends every process of the prefix) waits for that."""
    deadline = time.monotonic() + timeout_s
    while m.exists(UNINSTALLER) or m.exists(TARGET):
        check(time.monotonic() < deadline,
              f"the uninstaller or its folder is still there after {timeout_s} s")
        time.sleep(0.2)


REMOVALS = [
    ("programs-list", through_programs_list),
    ("start-menu-link", through_start_menu_link),
    ("automatic", automatically),
]


def round_trip(remove, m):
    require_uninstaller(m)
    distribution(m)
    before = snapshot.take(m)
    install_with_wizard(m)
    installed = snapshot.take(m)
    entry = check_installed(before, installed)
    remove(m, entry, installed)
    wait_self_removal(m)
    check_removed(m, before, snapshot.take(m))


for _name, _remove in REMOVALS:
    add(f"uninstall/round-trip/{_name}", partial(round_trip, _remove))


# ---- Cancel after the uninstall data was written ----------------------------------

def cancel_while_running_programs(m):
    require_uninstaller(m)
    m.copy_in(m.built("nyxexitcode.exe"), DIST + "\\nyxexitcode.exe")
    m.copy_in(m.built("nyxdriver.exe"), DIST + "\\nyxwait.exe")
    m.write_bytes(OUT + "\\placeholder", b"")
    distribution(m, run_programs=[
        f"{DIST}\\nyxexitcode.exe {STARTED} 0",
        # Waits for a window that never comes, for at most a minute.
        f"{DIST}\\nyxwait.exe wait-window \"never shown\" 60000",
    ])
    before = snapshot.take(m)
    run = start_wizard_install(m)
    deadline = time.monotonic() + 60
    while not m.exists(STARTED):
        check(time.monotonic() < deadline, "the setup did not come to its programs")
        check(run.bg.running(), "setup.exe ended before it ran its programs")
        answer_folder_question(m)
        time.sleep(0.1)
    check(m.exists(UNINSTALL_DATA), "no uninstall data when the programs run")
    m.screenshot("running-programs", wait_named(m, "frmWizard1", run))
    # The installing screen has no Cancel button: the window's close box is
    # the user's way to stop.
    m.driver.close("@frmWizard1")
    notice = wait_named(m, "Notice1", run, 60)
    _, found = m.driver.list("@Notice1")
    texts = " ".join(c.text for c in found)
    check("You have cancelled the installation." in texts, f"notice after the cancel: {texts!r}")
    m.screenshot("cancelled", notice)
    m.driver.click("@Notice1", "OK")
    check_equal(run.exit_code(), 1602, "exit code after the cancel")
    # The marker is the scenario's own, not the install's.
    m.host_path(STARTED).unlink()
    wait_self_removal(m)
    check_removed(m, before, snapshot.take(m))


add("uninstall/cancel-while-running-programs", cancel_while_running_programs)
