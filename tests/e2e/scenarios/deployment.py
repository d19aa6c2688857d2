"""What deployment tools and administrators rely on: the exit code of every
way a run ends, the unattended install ("/QUIET", "/DIR=", "/ACCEPTLICENSE")
with no window at any moment, one setup of a program at a time, and DLLs
that are never taken from the setup's own folder."""
from functools import partial
from pathlib import Path

from lib import snapshot
from lib.checks import check, check_equal
from lib.registry import add, scenario
from lib.setup_windows import controls, wait_control, wait_named

REPO = Path(__file__).resolve().parents[3]
DEMO = REPO / "samples" / "demo"
DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
DEMO_DIST = "C:\\NYX Demo"
DEMO_SETUP = DEMO_DIST + "\\setup.exe"
TARGET = "C:\\Deploy Target\\NYX Notes"

SUCCESS, RESTART, CANCELLED, FAILED, ALREADY_RUNNING = 0, 3010, 1602, 1603, 1618

DISCLAIMER_REFUSED = ("Setup Error: The license agreement of this program has not been "
                      "accepted.  An unattended install (/QUIET) accepts it only with "
                      "/ACCEPTLICENSE on the command line.")


def temp_folder(m):
    """The temporary folder of the prefix's user, as programs see it."""
    return m.must("cmd", "/c", "echo %TEMP%").stdout.strip().rstrip("\\")


def private_folders(m, temp):
    """The setup's private folders left in the temporary folder."""
    host = m.host_path(temp)
    return sorted(p.name for p in host.iterdir() if p.name.upper().startswith("NYX-"))


def demo_distribution(m):
    """The demo sample as it ships: setup.exe with the sample definition
    enciphered inside, the program and its files beside it."""
    m.copy_in(m.built("setup.exe"), DEMO_SETUP)
    m.copy_in(m.built("nyxnotes.exe"), DEMO_DIST + "\\nyxnotes.exe")
    files = DEMO / "files"
    for path in files.rglob("*"):
        if path.is_file():
            m.copy_in(path, DEMO_DIST + "\\" + str(path.relative_to(files)).replace("/", "\\"))
    m.copy_in(DEMO / "NYXset.dat", "C:\\plain\\NYXset.dat")
    m.must(m.built("nyxcipher.exe"), "embed", DEMO_SETUP, "C:\\plain\\NYXset.dat")


def small_distribution(m, gui=("GUITYPE:WIZARD1",), misc=(), install=None, extra=()):
    """A setup "Deploy App" with a plain definition beside it."""
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Deploy App", "VERSION:1.0", "INITIALFOLDER:Deploy App",
        "UNINSTALLSUPPORT:1", "</PROGRAMINFO>", "<GUI>", "USELANGUAGE:ENGLISH", *gui, "</GUI>",
        "<MISCELLANEOUS>", *misc, "</MISCELLANEOUS>",
        "<INSTALL>", *(install or ["readme.txt<TO><PROGRAMFOLDER>"]), "</INSTALL>", *extra])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def check_no_window(run, what):
    """The driver looked at the screen every few milliseconds from the start
    to the end of the run (a run refused at once lasts only two looks)."""
    shown, looks = run.windows_shown()
    check(looks >= 2, f"{what}: the driver looked at the screen only {looks} times")
    check_equal([(w.name, w.text) for w in shown], [], f"windows shown by {what}")


# ---- the unattended install ---------------------------------------------------

@scenario("deployment/quiet-install-of-the-demo-shows-no-window")
def quiet_demo(m):
    demo_distribution(m)
    temp = temp_folder(m)
    args = f'/QUIET /ACCEPTLICENSE /DIR="{TARGET}"'
    run = m.start(DEMO_SETUP, args, cwd_win=DEMO_DIST, watch_windows=True)
    check_equal(run.exit_code(timeout_s=90), SUCCESS, "exit code of the quiet install")
    check_no_window(run, "the quiet install")

    files = DEMO / "files"
    for path in files.rglob("*"):
        if path.is_file():
            win = TARGET + "\\" + str(path.relative_to(files)).replace("/", "\\")
            check_equal(m.read_bytes(win), path.read_bytes(), win)
    check(m.exists(TARGET + "\\nyxnotes.exe"), "the program was not installed")
    check(m.exists(TARGET + "\\Uninstall-NYXDemoNotes.exe"), "no uninstaller in the folder")
    value = m.must("reg", "query", r"HKCU\Software\NYX Demo Publisher\NYX Demo Notes",
                   "/v", "InstallFolder").stdout
    check(TARGET in value, f"the registry statement did not get the folder: {value}")
    # Nothing is left to tell, nothing of the run stays in the temporary folder.
    check(not m.exists(temp + "\\nyxreturnerror.dat"), "a return error was written")
    check_equal(private_folders(m, temp), [], "private folders left in the temporary folder")
    log = m.read_bytes(DEMO_DIST + "\\Install Log-NYXDemoNotes.txt").decode("cp1252")
    check("Installation Destination: " + TARGET in log, "the log names another folder")


@scenario("deployment/quiet-install-without-acceptlicense-installs-nothing")
def quiet_refused(m):
    demo_distribution(m)
    temp = temp_folder(m)
    before = snapshot.take(m)
    run = m.start(DEMO_SETUP, f'/QUIET /DIR="{TARGET}"', cwd_win=DEMO_DIST, watch_windows=True)
    check_equal(run.exit_code(timeout_s=60), FAILED, "exit code without /ACCEPTLICENSE")
    check_no_window(run, "the refused quiet install")
    returned = m.read_bytes(temp + "\\nyxreturnerror.dat").decode("cp1252")
    check_equal(returned, DISCLAIMER_REFUSED + "\r\n", "the return-error file")
    after = snapshot.take(m)
    changes = snapshot.diff(before, after)
    left = {p for p in changes.files_added if not p.lower().endswith("nyxreturnerror.dat")}
    check_equal(sorted(left), [], "files the refused install left")
    check(not (changes.files_changed or changes.files_removed or changes.keys_added or
               changes.keys_removed or changes.values_added or changes.values_changed or
               changes.values_removed), f"the refused install changed the computer:\n{changes}")


# ---- exit codes ----------------------------------------------------------------

def cancelled_at_first_screen(m):
    small_distribution(m)
    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoEnd")
    return run, CANCELLED


def cancelled_at_the_disclaimer(m):
    small_distribution(m, gui=("GUITYPE:CLASSIC",),
                       extra=("<DISCLAIMER>", "Terms.", "</DISCLAIMER>"))
    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "Install", run)
    m.driver.click("@Install", "@Command1")
    wait_named(m, "Disclaimer", run)
    m.driver.click("@Disclaimer", "@cmdCancel")
    return run, CANCELLED


def failed_install(m):
    # A source file that is missing stops the install; it is rolled back.
    small_distribution(m, install=["readme.txt<TO><PROGRAMFOLDER>",
                                   "missing.txt<TO><PROGRAMFOLDER>"])
    run = m.start(SETUP, "/QUIET", cwd_win=DIST)
    return run, FAILED


def restart_asked_by_a_program(m):
    # A program the install runs ends with 3010: the install needs a restart.
    small_distribution(m, install=["readme.txt<TO><PROGRAMFOLDER>",
                                   "nyxexitcode.exe<TO><PROGRAMFOLDER>"],
                       extra=("<RUNPROGRAMS>",
                              "<PROGRAMFOLDER>\\nyxexitcode.exe C:\\ran.txt 3010",
                              "</RUNPROGRAMS>"))
    m.copy_in(m.built("nyxexitcode.exe"), DIST + "\\nyxexitcode.exe")
    run = m.start(SETUP, "/QUIET", cwd_win=DIST)
    return run, RESTART


def restart_not_now_on_the_finish_screen(m):
    small_distribution(m, misc=("REBOOT:1",))
    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "cmdFinish", run, 60)
    check(controls(m, "frmWizard1")["chkReboot"].visible, "no restart choice")
    m.driver.click("@frmWizard1", "@chkReboot")  # "Do not restart now"
    m.driver.click("@frmWizard1", "@cmdFinish")
    return run, RESTART


def finished(m):
    small_distribution(m)
    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "cmdFinish", run, 60)
    m.driver.click("@frmWizard1", "@cmdFinish")
    return run, SUCCESS


def exit_code_case(start, m):
    run, expected = start(m)
    check_equal(run.exit_code(timeout_s=60), expected, f"exit code ({start.__name__})")


for _case in (cancelled_at_first_screen, cancelled_at_the_disclaimer, failed_install,
              restart_asked_by_a_program, restart_not_now_on_the_finish_screen, finished):
    add("deployment/exit-code-" + _case.__name__.replace("_", "-"),
        partial(exit_code_case, _case))


@scenario("deployment/a-second-setup-of-the-same-program-ends-1618")
def second_instance(m):
    small_distribution(m)
    temp = temp_folder(m)
    first = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", first)
    # An unattended second run says why in the return-error file.
    quiet = m.start(SETUP, "/QUIET", cwd_win=DIST, watch_windows=True)
    check_equal(quiet.exit_code(timeout_s=30), ALREADY_RUNNING, "exit code of the quiet second")
    check_no_window(quiet, "the quiet second run")
    check_equal(m.read_bytes(temp + "\\nyxreturnerror.dat").decode("cp1252"),
                "Another setup of Deploy App is already running.\r\n", "the return-error file")
    # An interactive one tells the user.
    second = m.start(SETUP, cwd_win=DIST)
    notice = wait_named(m, "Notice1", second)
    m.screenshot("already-running", notice)
    text = controls(m, "Notice1")["Label1"].text
    check("Another setup of Deploy App is already running" in text, f"the notice says: {text}")
    m.driver.click("@Notice1", "@Command1")
    check_equal(second.exit_code(), ALREADY_RUNNING, "exit code of the second setup")
    # The first goes on undisturbed, and its end frees the way.
    m.driver.click("@frmWizard1", "@cmdGoEnd")
    check_equal(first.exit_code(), CANCELLED, "exit code of the first setup")
    again = m.start(SETUP, "/QUIET", cwd_win=DIST)
    check_equal(again.exit_code(timeout_s=60), SUCCESS, "exit code once the first has ended")


# ---- DLLs beside the setup ---------------------------------------------------------

# DLLs that setup.exe loads itself and that are no known DLLs: Windows would
# look for them in the setup's folder first. (version.dll is one too, but
# Wine's own user32 imports it as the process starts, before any program
# code runs, so Wine cannot be told to search for it as Windows would.)
PLANTED = ["winmm.dll", "wininet.dll", "gdiplus.dll"]


def markers(m, folder):
    host = m.host_path(folder)
    return sorted(p.name.lower() for p in host.iterdir() if p.name.endswith(".loaded"))


def silent_wave():
    """A WAV file of a few milliseconds of silence."""
    data = bytes(800)
    fmt = (1).to_bytes(2, "little") + (1).to_bytes(2, "little") + (8000).to_bytes(4, "little") + \
        (8000).to_bytes(4, "little") + (1).to_bytes(2, "little") + (8).to_bytes(2, "little")
    body = b"WAVE" + b"fmt " + len(fmt).to_bytes(4, "little") + fmt + \
        b"data" + len(data).to_bytes(4, "little") + data
    return b"RIFF" + len(body).to_bytes(4, "little") + body


@scenario("deployment/a-dll-planted-beside-the-setup-is-not-loaded")
def planted_dll(m):
    # The wizard's pictures (GDI+), its music (the multimedia library) and
    # the web page after the install, opened when online (the internet library).
    small_distribution(m, gui=("GUITYPE:WIZARD2",),
                       misc=("AUDIOPLAY:1", "OPENURLINSTALL:http://deploy.test/"))
    m.write_bytes(DIST + "\\audio.wav", silent_wave())
    for name in PLANTED:
        m.copy_in(m.built("nyxplanted.dll"), DIST + "\\" + name)
    # Wine prefers its own DLLs of these names wherever a file lies; Windows
    # takes the first file it finds on its search path. Native first, Wine
    # searches as Windows does.
    stems = ",".join(name[:-4] for name in PLANTED)
    m.env["WINEDLLOVERRIDES"] = m.env["WINEDLLOVERRIDES"] + f";{stems}=n,b"
    # The control: a program that imports them as programs usually do takes
    # the planted ones from its folder, so the markers do show. (Without
    # arguments it calls nothing of those DLLs, and ends.)
    m.copy_in(m.built("nyxprobe.exe"), DIST + "\\nyxprobe.exe")
    m.wine(m.host_path(DIST + "\\nyxprobe.exe"), timeout=30)
    check_equal(markers(m, DIST), ["wininet.dll.loaded", "winmm.dll.loaded"],
                "DLLs a program without protection takes from its folder")
    for name in markers(m, DIST):
        m.host_path(DIST + "\\" + name).unlink()

    run = m.start(SETUP, cwd_win=DIST)
    wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "cmdFinish", run, 60)
    m.driver.click("@frmWizard1", "@cmdFinish")
    check_equal(run.exit_code(timeout_s=60), SUCCESS, "exit code of the install")
    check_equal(markers(m, DIST), [], "DLLs loaded from the setup's folder")
