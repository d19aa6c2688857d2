"""The prefix snapshot that proves an install can be removed completely sees
what it must and nothing else: Wine's own programs and a setup started and
cancelled leave no difference once Wine's churn is set aside, and a real
install shows as exactly its files, its overwritten file (same size, other
content), its link, its keys and its values added, changed and removed."""
import hashlib

from lib import setup_windows, shell_link, snapshot
from lib.checks import Failure, check, check_equal
from lib.registry import scenario
from lib.setup_windows import wait_named

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
TARGET = "C:\\Program Files\\Snap App"
SHARED = "C:\\users\\Public\\Snap\\shared.txt"
CU_KEY = "HKEY_CURRENT_USER\\Software\\NYX Snap Test"
LM_KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Snap Test"
SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"


def distribution(m, gui, sections=()):
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\app.exe", b"MZ snap app")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Snap App", "VERSION:1.0", "INITIALBASEPATH:C:\\Program Files",
        "INITIALFOLDER:Snap App", "</PROGRAMINFO>", "<GUI>", f"GUITYPE:{gui}", "</GUI>",
        *sections])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


@scenario("snapshot/wine-alone-changes-nothing")
def wine_alone(m):
    distribution(m, "WIZARD1", ["<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "</INSTALL>"])
    before = snapshot.take(m)
    m.must("cmd", "/c", "exit")
    # The list of programs that the removal through Windows reads.
    m.must("uninstaller", "--list")
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    m.screenshot("first-screen", wizard)
    m.driver.click("@frmWizard1", "@cmdGoEnd")
    check_equal(run.exit_code(), 1602, "exit code of setup.exe after Cancel")
    after = snapshot.take(m)
    changes = snapshot.diff(before, after)
    check(not changes, f"Wine and a cancelled setup changed the prefix:\n{changes}")
    check(before.seconds < 5 and after.seconds < 5,
          f"a snapshot took {before.seconds:.1f} s and {after.seconds:.1f} s")


FOLDER = snapshot.Entry("folder")


def file_entry(data):
    """The snapshot's entry of a file holding `data`."""
    return snapshot.Entry("file", len(data), hashlib.blake2b(data, digest_size=16).hexdigest())


@scenario("snapshot/install-changes-are-seen")
def install_changes(m):
    app = TARGET + "\\app.exe"
    old, new = b"old text", b"new text"  # the same size: only the content differs
    distribution(m, "CLASSIC", [
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe",
        "OVERWRITE:1", "shared.txt<TO>" + SHARED, "</INSTALL>",
        "<LINKS>", "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER\\Snap App<NAME>Snap App",
        "</LINKS>",
        "<REGISTRY>",
        f"DELETEVALUE:{CU_KEY}<VALUE>Gone",
        f"CREATEKEY:{LM_KEY}",
        f"SETKEYVALUE:{LM_KEY}<VALUE>Path<TO><PROGRAMFOLDER>\\app.exe",
        f"SETKEYVALUE:{CU_KEY}<VALUE>Mode<TO>new",
        f"SETKEYVALUE:{CU_KEY}<VALUE>Added<TO>yes",
        "</REGISTRY>"])
    m.write_bytes(DIST + "\\shared.txt", new)
    m.write_bytes(SHARED, old)
    for name in ("Mode", "Gone"):
        m.must("reg", "add", CU_KEY, "/v", name, "/d", "old", "/f")
    before = snapshot.take(m)

    run = m.start(SETUP, cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    check_equal(setup_windows.install_now(m, run, window.text), "installed", "end of the install")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of setup.exe")
    after = snapshot.take(m)
    changes = snapshot.diff(before, after)
    m.log(f"the install's changes:\n{changes}\n")

    def check_changes(actual, expected, what):
        if actual != expected:
            raise Failure(f"{what}:\n    expected {expected!r}\n    actual   {actual!r}\n"
                          f"all the changes:\n{changes}")

    programs = before.registry[SHELL_FOLDERS]["Programs"].removeprefix("sz:")
    link = programs + "\\Snap App\\Snap App.lnk"
    backups = TARGET + "\\OverwriteFileBackups"
    setup = m.built("setup.exe").read_bytes()
    # The link, the backup index and the uninstall data are files of their
    # own making: their content is read back below rather than foretold.
    made = {link, backups + "\\1\\ovindex.dat", TARGET + "\\NYXun.dat"}
    check_changes({p: e for p, e in changes.files_added.items() if p not in made}, {
        TARGET: FOLDER,
        TARGET + "\\app.exe": file_entry(b"MZ snap app"),
        # The setup's own copy, kept for the uninstall support.
        TARGET + "\\nyxexec.dat": file_entry(setup),
        # The uninstaller, the one the build embedded in setup.exe.
        TARGET + "\\Uninstall-SnapApp.exe": file_entry(m.built("nyxuninstaller.exe").read_bytes()),
        # The internet updater, the one the build embedded in setup.exe.
        TARGET + "\\NYXInternetUpdater.exe": file_entry(m.built("nyxupdater.exe").read_bytes()),
        backups: FOLDER,
        backups + "\\1": FOLDER,
        backups + "\\1\\shared.txt": file_entry(old),
        programs + "\\Snap App": FOLDER,
    }, "the files added besides the link and the backup index")
    for path in made:
        check_changes(changes.files_added.get(path, FOLDER).kind, "file",
                      f"{path} among the files added")
    got = shell_link.read(m, link)
    check_equal((got.target.lower(), got.folder.lower(), got.arguments),
                (app.lower(), TARGET.lower(), ""), "the link's target, folder and arguments")
    check_changes(changes.files_changed, {SHARED: (file_entry(old), file_entry(new))},
                  "the files changed")
    cu = CU_KEY.replace("HKEY_CURRENT_USER", "HKCU")
    # The x64 build writes the machine's keys in the 32-bit view, as a
    # 32-bit setup does.
    # The list of programs gets the entry (and, in a view that had no list
    # yet, the list itself).
    programs_list = "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
    entries = {k: v for k, v in changes.keys_added.items() if k.lower().startswith(programs_list.lower())}
    check(any(v.get("UninstallString", "").startswith('sz:"' + TARGET) for v in entries.values()),
          f"no Add/Remove entry of the install among {list(entries)}")
    for part, expected in (
            ("files_removed", {}),
            ("keys_added", {"HKLM\\Software\\Wow6432Node\\NYX Snap Test": {"Path": "sz:" + app},
                            **entries}),
            ("keys_removed", {}),
            ("values_added", {(cu, "Added"): "sz:yes"}),
            ("values_removed", {(cu, "Gone"): "sz:old"}),
            ("values_changed", {(cu, "Mode"): ("sz:old", "sz:new")})):
        check_changes(getattr(changes, part), expected, part.replace("_", " "))
