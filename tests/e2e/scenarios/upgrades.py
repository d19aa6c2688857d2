"""Upgrades and patches of one program, with real setup.exe runs of its
versions (the same setup.exe beside different definitions):

- an interactive upgrade while version 1's program runs: the program is
  named in the question and closed after Yes, the user's data file travels
  to the new folder, version 1 is gone and version 2 is there, and removing
  version 2 leaves the computer as it was before version 1;
- the same upgrade very silently: no window, exit code 0;
- an UpgradeOnly setup with nothing to upgrade: message 52, or very
  silently the return-error file and no window;
- a patch through the patch window, removed together with the program;
- an upgrade that fails after version 1 was removed: version 1 comes back
  exactly and its program starts; and the same with the setup killed at
  that point, version 1 put back by the next run ("/RESTOREUPGRADE", as
  Windows' RunOnce starts it at the next logon).
"""
import time
from functools import partial

from lib import snapshot
from lib.checks import Failure, check, check_equal
from lib.registry import add
from lib.setup_windows import controls, wait_named

NAME = "Upgrade App"
FOLDER1 = "C:\\Program Files\\Upgrade App"
FOLDER2 = "C:\\Program Files\\Upgrade App 2"
DIST1, DIST2, DIST_ONLY, DIST_PATCH = "C:\\dist1", "C:\\dist2", "C:\\dist-only", "C:\\dist-patch"
KEY = "HKCU\\Software\\NYX Upgrade"
# The list of programs as a 32-bit setup sees it.
ENTRIES = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
USER_DATA = b"the user's notes, written with version 1"
RETURN_ERROR = "nyxreturnerror.dat"
MESSAGE_52 = "Error: No previous installation could be found to upgrade."


def definition(version, kind, folder, install, extra=()):
    return [
        "<PROGRAMINFO>", f"NAME:{NAME}", f"VERSION: {version}", "INITIALBASEPATH:C:\\Program Files",
        f"INITIALFOLDER:{folder}",
        f"TYPE:{kind}", *extra, "</PROGRAMINFO>",
        "<GUI>", "GUITYPE:WIZARD1", "USELANGUAGE:ENGLISH", "</GUI>",
        "<INSTALL>", *install, "</INSTALL>",
        "<UNINSTALLFILES>", "<PROGRAMFOLDER>\\notes.db", "</UNINSTALLFILES>",
        "<LINKS>", f"<PROGRAMFOLDER>\\notes.exe<LOCATION>PROGRAMSUSER\\{NAME}<NAME>{NAME}", "</LINKS>",
        "<REGISTRY>", f"CREATEKEY:{KEY.replace('HKCU', 'HKEY_CURRENT_USER')}",
        f"SETKEYVALUE:{KEY.replace('HKCU', 'HKEY_CURRENT_USER')}<VALUE>Version<TO>{version}",
        "</REGISTRY>",
    ]


def distribution(m, dist, lines, files):
    m.copy_in(m.built("setup.exe"), dist + "\\setup.exe")
    m.copy_in(m.built("nyxnotes.exe"), dist + "\\notes.exe")
    for name, data in files.items():
        m.write_bytes(dist + "\\" + name, data)
    m.write_lines(dist + "\\NYXset.dat", lines)
    m.write_bytes(dist + "\\bp-nyxsetflag.dat", b"")


def version1(m):
    distribution(m, DIST1, definition("1.0", "Application", "Upgrade App",
                                      ["notes.exe<TO><PROGRAMFOLDER>", "old.txt<TO><PROGRAMFOLDER>"]),
                 {"old.txt": b"only in version 1"})


def version2(m, install=("notes.exe<TO><PROGRAMFOLDER>", "new.txt<TO><PROGRAMFOLDER>"),
             run_programs=()):
    lines = definition("2.0", "APPWITHUPGRADE", "Upgrade App 2", list(install),
                       ["UPGRADETHIS:Upgrade App 1.0"])
    lines += ["<UPGRADEFILES>", "notes.db<TO>notes.db", "</UPGRADEFILES>"]
    if run_programs:
        lines += ["<RUNPROGRAMS>", *run_programs, "</RUNPROGRAMS>"]
    distribution(m, DIST2, lines, {"new.txt": b"new in version 2"})


def user_temp(m):
    users = [p.name for p in (m.prefix / "drive_c" / "users").iterdir()
             if p.is_dir() and p.name != "Public"]
    return f"C:\\users\\{users[0]}\\Temp"


# ---- driving the wizard -------------------------------------------------------------

def drive_wizard(m, run, questions=None, notices=None, finish=True, timeout_s=90):
    """From the wizard's first screen to its end: Next, the create-folder
    question (Yes), the question about running programs (screenshot, its
    text into `questions`, Yes), notices (their texts into `notices`, OK)
    and the finish screen (Finish). Returns when setup.exe ended."""
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext")
    deadline = time.monotonic() + timeout_s
    while run.bg.running():
        check(time.monotonic() < deadline, f"setup.exe still runs after {timeout_s} s")
        names = {w.name: w for w in m.driver.windows()}
        if "CreateDir" in names:
            m.driver.click("@CreateDir", "@Command1")
        elif "InstallQuestion" in names:
            m.screenshot("programs-question", names["InstallQuestion"])
            check(questions is not None, "an unexpected question about running programs")
            questions.append(controls(m, "InstallQuestion")["Label1"].text)
            m.driver.click("@InstallQuestion", "@Command1")
            m.driver.wait_gone("@InstallQuestion")
        elif "Notice1" in names:
            text = controls(m, "Notice1")["Label1"].text
            m.screenshot("notice", names["Notice1"])
            check(notices is not None, f"an unexpected notice: {text!r}")
            notices.append(text)
            m.driver.click("@Notice1", "@Command1")
            m.driver.wait_gone("@Notice1")
        elif finish and "frmWizard1" in names:
            shown = controls(m, "frmWizard1")
            if "cmdFinish" in shown and shown["cmdFinish"].visible:
                m.screenshot("finish", names["frmWizard1"])
                m.driver.click("@frmWizard1", "@cmdFinish")
        time.sleep(0.2)
    return run.exit_code()


def install(m, dist, args=""):
    run = m.start(dist + "\\setup.exe", args, cwd_win=dist)
    check_equal(drive_wizard(m, run), 0, f"exit code of {dist}\\setup.exe")


def entry_values(m, name):
    out = m.must("reg", "query", f"{ENTRIES}\\{name}", "/reg:32", timeout=30).stdout
    return out


def has_entry(m, name):
    return m.wine("reg", "query", f"{ENTRIES}\\{name}", "/reg:32").returncode == 0


def uninstall_string(m, name):
    for line in entry_values(m, name).splitlines():
        parts = line.strip().split(None, 2)
        if parts and parts[0] == "UninstallString":
            return parts[2]
    raise Failure(f"{name} has no UninstallString")


def remove_automatically(m, name, folder):
    command = uninstall_string(m, name)
    program, rest = command[1:].split('"', 1)
    run = m.start(program, rest.strip() + " /AUTO")
    check_equal(run.exit_code(timeout_s=60), 0, f"exit code of the removal of {name}")
    deadline = time.monotonic() + 20
    while m.exists(folder):
        check(time.monotonic() < deadline, f"{folder} is still there after the removal")
        time.sleep(0.2)


def program_runs(m, folder):
    """Starts the program of `folder`; True when its window appears."""
    m.start(folder + "\\notes.exe", cwd_win=folder)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if any("Notes" in w.text for w in m.driver.windows()):
            return True
        time.sleep(0.2)
    return False


# ---- the upgrade -----------------------------------------------------------------

def check_upgraded(m):
    check(not m.exists(FOLDER1), f"version 1's folder is still there")
    check_equal(m.read_bytes(FOLDER2 + "\\notes.db"), USER_DATA, "the user's file after the upgrade")
    check_equal(m.read_bytes(FOLDER2 + "\\new.txt"), b"new in version 2", "version 2's file")
    check(not has_entry(m, "Upgrade App 1.0 "), "version 1's Add/Remove entry is still there")
    check(has_entry(m, "Upgrade App 2.0 "), "version 2 has no Add/Remove entry")
    value = m.must("reg", "query", KEY, "/v", "Version").stdout
    check("2.0" in value, f"the registry value after the upgrade: {value}")


def upgrade(silent, m):
    version1(m)
    version2(m)
    before = snapshot.take(m)
    install(m, DIST1)
    m.write_bytes(FOLDER1 + "\\notes.db", USER_DATA)
    check(program_runs(m, FOLDER1), "version 1's program did not start")
    questions = []
    if silent:
        run = m.start(DIST2 + "\\setup.exe", "/VERYSILENT", cwd_win=DIST2)
        check_equal(run.exit_code(timeout_s=90), 0, "exit code of the very silent upgrade")
        check(not m.exists(DIST2 + "\\" + RETURN_ERROR), "a return error after the upgrade")
    else:
        run = m.start(DIST2 + "\\setup.exe", cwd_win=DIST2)
        check_equal(drive_wizard(m, run, questions=questions), 0, "exit code of the upgrade")
        check_equal(len(questions), 1, "questions about running programs")
        check(FOLDER1.lower() + "\\notes.exe" in questions[0].lower(),
              f"the question does not name the running program: {questions[0]!r}")
    check(not any("Notes" in w.text for w in m.driver.windows()),
          "version 1's program still runs after the upgrade")
    check_upgraded(m)
    remove_automatically(m, "Upgrade App 2.0 ", FOLDER2)
    changes = snapshot.diff(before, snapshot.take(m))
    check(not changes, f"removing version 2 did not leave the computer as before version 1:\n{changes}")


add("upgrade/interactive-closes-the-running-program", partial(upgrade, False))
add("upgrade/very-silent", partial(upgrade, True))


# ---- nothing to upgrade -------------------------------------------------------------

def nothing_to_upgrade(silent, m):
    lines = definition("2.0", "UPGRADEONLY", "Upgrade App 2", ["notes.exe<TO><PROGRAMFOLDER>"],
                       ["UPGRADETHIS:Upgrade App 1.0"])
    distribution(m, DIST_ONLY, lines, {})
    if silent:
        run = m.start(DIST_ONLY + "\\setup.exe", "/VERYSILENT", cwd_win=DIST_ONLY)
        run.exit_code(timeout_s=60)
        check(not any(w.name for w in m.driver.windows()), "a window of the very silent run")
        # The calling program finds the return-error file in the temporary folder.
        text = m.read_bytes(user_temp(m) + "\\" + RETURN_ERROR).decode("cp1252")
        check("No previous installation could be found to upgrade." in text,
              f"the return-error file: {text!r}")
        return
    run = m.start(DIST_ONLY + "\\setup.exe", cwd_win=DIST_ONLY)
    notice = wait_named(m, "Notice1", run, 60)
    text = controls(m, "Notice1")["Label1"].text
    m.screenshot("message-52", notice)
    check(text.startswith(MESSAGE_52), f"the notice: {text!r}")
    m.driver.click("@Notice1", "@Command1")
    run.exit_code()
    check(not m.exists(FOLDER2), "something was installed")


add("upgrade/only/nothing-found", partial(nothing_to_upgrade, False))
add("upgrade/only/nothing-found-very-silent", partial(nothing_to_upgrade, True))


# ---- a patch ---------------------------------------------------------------------

def patch(m):
    version1(m)
    lines = [
        "<PROGRAMINFO>", "NAME:Upgrade App Fix", "VERSION: 1.1", "TYPE:Patch",
        "PATCHTHIS:Upgrade App 1.0", "PATCHINFO:Makes old.txt right.", "</PROGRAMINFO>",
        "<GUI>", "USELANGUAGE:ENGLISH", "</GUI>",
        "<INSTALL>", "old.txt<TO><PROGRAMFOLDER>", "fix.txt<TO><PROGRAMFOLDER>", "</INSTALL>",
    ]
    distribution(m, DIST_PATCH, lines, {"old.txt": b"fixed by the patch", "fix.txt": b"fix"})
    before = snapshot.take(m)
    install(m, DIST1)
    run = m.start(DIST_PATCH + "\\setup.exe", cwd_win=DIST_PATCH)
    window = wait_named(m, "Patch1", run, 60)
    shown = controls(m, "Patch1")
    m.screenshot("patch-window", window)
    check_equal(shown["lblPatchInfo"].text, "Makes old.txt right.", "the patch's description")
    check("Upgrade App 1.0" in shown["lblPatchInstructions"].text,
          f"the instructions: {shown['lblPatchInstructions'].text!r}")
    m.driver.click("@Patch1", "@cmdPatchNext")
    notice = wait_named(m, "Notice1", run, 60)
    m.screenshot("patched", notice)
    check_equal(controls(m, "Notice1")["Label1"].text, "The update patch was installed successfully.",
                "the result")
    m.driver.click("@Notice1", "@Command1")
    check_equal(run.exit_code(), 0, "exit code of the patch")
    check_equal(m.read_bytes(FOLDER1 + "\\old.txt"), b"fixed by the patch", "the patched file")
    check(has_entry(m, "Upgrade App Fix1.1 ") or has_entry(m, "Upgrade App Fix 1.1 "),
          "the patch has no Add/Remove entry")
    # Removing the program removes the patch with it.
    remove_automatically(m, "Upgrade App 1.0 ", FOLDER1)
    changes = snapshot.diff(before, snapshot.take(m))
    check(not changes, f"the program and its patch left something behind:\n{changes}")


add("upgrade/patch-window-and-removal", patch)


# ---- an upgrade that fails after the old version was removed --------------------------

def failed_upgrade(m):
    version1(m)
    # A source file of version 2 is missing (error mode 1 stops the install).
    version2(m, install=("notes.exe<TO><PROGRAMFOLDER>", "missing.txt<TO><PROGRAMFOLDER>"))
    install(m, DIST1)
    m.write_bytes(FOLDER1 + "\\notes.db", USER_DATA)
    installed = snapshot.take(m)
    run = m.start(DIST2 + "\\setup.exe", cwd_win=DIST2)
    notices = []
    drive_wizard(m, run, notices=notices)
    check(any("error" in n.lower() for n in notices), f"no failure was told: {notices}")
    # The log of the failed run stays beside the setup, for the user to read.
    check(m.exists(DIST2 + "\\Install Log-UpgradeApp.txt"), "the failed run's log")
    m.host_path(DIST2 + "\\Install Log-UpgradeApp.txt").unlink()
    m.host_path(DIST2 + "\\Install Log-UpgradeApp.jsonl").unlink()  # the run's record
    changes = snapshot.diff(installed, snapshot.take(m))
    check(not changes, f"version 1 did not come back exactly:\n{changes}")
    check(program_runs(m, FOLDER1), "version 1's program does not start")


def killed_upgrade(m):
    version1(m)
    m.copy_in(m.built("nyxdriver.exe"), DIST2 + "\\nyxwait.exe")
    # The setup waits for this program after version 1 was removed; it is
    # killed there.
    version2(m, run_programs=[f"{DIST2}\\nyxwait.exe wait-window \"never shown\" 60000"])
    install(m, DIST1)
    m.write_bytes(FOLDER1 + "\\notes.db", USER_DATA)
    run = m.start(DIST2 + "\\setup.exe", cwd_win=DIST2)
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext")
    deadline = time.monotonic() + 60
    while m.exists(FOLDER1) or not m.exists(FOLDER2 + "\\notes.exe"):
        check(time.monotonic() < deadline, "the upgrade did not come to its programs")
        if any(w.name == "CreateDir" for w in m.driver.windows()):
            m.driver.click("@CreateDir", "@Command1")
        time.sleep(0.2)
    time.sleep(2)
    m.kill_now()  # the power goes
    check(not m.exists(FOLDER1 + "\\notes.exe"), "version 1 was not removed before the kill")
    # What Windows' RunOnce starts at the next logon.
    restore = m.start(DIST2 + "\\setup.exe", "/RESTOREUPGRADE", cwd_win=DIST2)
    check_equal(restore.exit_code(timeout_s=60), 0, "exit code of /RESTOREUPGRADE")
    check_equal(m.read_bytes(FOLDER1 + "\\old.txt"), b"only in version 1", "version 1's file")
    check_equal(m.read_bytes(FOLDER1 + "\\notes.db"), USER_DATA, "the user's file")
    check(has_entry(m, "Upgrade App 1.0 "), "version 1's Add/Remove entry is not back")
    value = m.must("reg", "query", KEY, "/v", "Version").stdout
    check("1.0" in value, f"the registry value after the restore: {value}")
    check(program_runs(m, FOLDER1), "version 1's program does not start")


add("upgrade/failure-puts-version-1-back", failed_upgrade)
add("upgrade/killed-upgrade-restored-at-next-logon", killed_upgrade)
