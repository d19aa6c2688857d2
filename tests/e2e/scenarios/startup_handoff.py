"""The end of the start-up: the diagnostic run, the hand-off to the main
window with and without the splash, the silent upgrade runs that end without
a window, and the animation support program that decides whether the
please-wait window shows its animation."""
import time

from lib import setup_windows
from lib.checks import check, check_equal
from lib.registry import scenario
from lib.wine import ANSI

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
SYSTEM = "C:\\windows\\system32"
# What a 32-bit setup (and the x64 build, which plays one) sees as the
# system folder on 64-bit Windows.
SYSTEM_32BIT = "C:\\windows\\syswow64"
RETURN_ERROR = "nyxreturnerror.dat"
NOTHING_TO_UPGRADE = (
    "No previous installation could be found to upgrade.  This installation is an upgrade "
    "for prior versions.  One of these prior versions could not be found on your computer "
    "and so thus there is nothing to upgrade.")
PX = 1 / 15  # pixels per twip at 96 DPI


def distribution(m, name, program_info=(), gui=(), install=()):
    """setup.exe beside a plain definition of `name` (installed into a folder
    of that name) and one small file."""
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", f"NAME:{name}", "VERSION:1.0", f"INITIALFOLDER:{name}",
        "UNINSTALLSUPPORT:1", *program_info,
        "</PROGRAMINFO>", "<GUI>", *gui, "</GUI>",
        "<INSTALL>", *(install or ["readme.txt<TO><PROGRAMFOLDER>"]), "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def temp_folder(m):
    """The temporary folder of the prefix's user, as programs see it."""
    result = m.must("cmd", "/c", "echo %TEMP%")
    return result.stdout.strip().rstrip("\\")


def animation_pictures(m, temp):
    """The animated pictures in the temporary folder: in the run's private
    folder (NYX-...), and one of that name in the shared folder itself."""
    host = m.host_path(temp)
    found = [p for p in host.glob("NYX-*/NYXTEMP.GIF")]
    return found + ([host / "NYXTEMP.GIF"] if (host / "NYXTEMP.GIF").exists() else [])


def default_folder(name):
    # The x64 build offers what a 32-bit setup offers on 64-bit Windows.
    return "C:\\Program Files (x86)\\" + name


def cancel(m, run, window):
    m.driver.click(window.text, setup_windows.CANCEL)
    check_equal(run.exit_code(), 1602, "exit code of setup.exe after Cancel")


# ---- "/DIAG" ----------------------------------------------------------------

@scenario("handoff/diag-writes-log-and-opens-notepad")
def diag_run(m):
    distribution(m, "Diag App", gui=["GUITYPE:CLASSIC"])
    # 64-bit Windows has a 32-bit Notepad in its 32-bit system folder, where
    # the setup looks; this prefix has no 32-bit side, so one stands in.
    m.copy_in(m.host_path(SYSTEM + "\\notepad.exe"), SYSTEM_32BIT + "\\notepad.exe")
    log_path = DIST + "\\Install Log-DiagApp.txt"
    # Lower case is the same switch; it must be the whole command line.
    run = m.start(SETUP, "/diag", cwd_win=DIST)
    check_equal(run.exit_code(), 0, "exit code of setup.exe /diag")
    log = m.read_bytes(log_path).decode(ANSI).split("\r\n")
    check_equal(log[:2], ["INSTALLATION LOG FILE FOR Diag App1.0 ", "***DIAGNOSTIC MODE***"],
                "the log's first lines")
    for line in ("**PRELIMINARY INFO**", "Installation Type: Application", "GUI Type: CLASSIC",
                 "Installation Source: " + DIST, "*DLL INFORMATION*",
                 "END DIAGNOSTIC MODE LOG FILE"):
        check(line in log, f"the diagnostic log lacks {line!r}")
    check(not any("BEGIN Program Installation" in l for l in log),
          "the diagnostic log begins an installation")
    # Notepad shows the log and outlives the setup.
    notepad = setup_windows.wait_for(
        m, lambda w: "Install Log-DiagApp" in w.text and "Notepad" in w.text,
        "Notepad window with the log", timeout_s=20)
    m.screenshot("notepad", notepad)
    m.driver.close(notepad.text)
    m.driver.wait_gone(notepad.text)
    check(not m.exists(default_folder("Diag App")), "the diagnostic run made the program folder")


@scenario("handoff/diag-with-another-switch-is-a-normal-run")
def diag_with_more(m):
    distribution(m, "Diag App", gui=["GUITYPE:CLASSIC"])
    run = m.start(SETUP, "/diag /x", cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    check(not m.exists(DIST + "\\Install Log-DiagApp.txt"), "a log was written")
    cancel(m, run, window)
    check(not m.exists(DIST + "\\Install Log-DiagApp.txt"), "a log was left")


# ---- the main window, with and without the splash ---------------------------

@scenario("handoff/without-splash-main-window-comes-first")
def without_splash(m):
    distribution(m, "Plain App", gui=["GUITYPE:CLASSIC", "SHOWWELCOME:0"])
    run = m.start(SETUP, cwd_win=DIST)
    splashes = []

    def main_window(w):
        if setup_windows.is_splash(w):
            splashes.append(w)
        return setup_windows.is_install_window(w)

    window = setup_windows.wait_for(m, main_window, "Install window", run=run)
    m.screenshot("main-window", window)
    check(not splashes, "a splash was shown with SHOWWELCOME:0")
    check_equal(setup_windows.folder_text(m, window.text), default_folder("Plain App"),
                "the folder offered")
    cancel(m, run, window)


@scenario("handoff/splash-gives-way-to-main-window")
def splash_then_main_window(m):
    distribution(m, "Splash App", gui=["GUITYPE:CLASSIC", "SHOWWELCOME:1"])
    run = m.start(SETUP, cwd_win=DIST)
    splash = setup_windows.wait_for(m, setup_windows.is_splash, "splash", run=run)
    m.screenshot("splash", splash)
    check(not any(setup_windows.is_install_window(w) for w in m.driver.windows()),
              "the main window came with the splash")
    # About 2.6 s of fade and wait, then the main window takes over.
    window = setup_windows.wait_install_window(m, run, timeout_s=20)
    deadline = time.monotonic() + 5
    while any(setup_windows.is_splash(w) for w in m.driver.windows()):
        check(time.monotonic() < deadline, "the splash stays beside the main window")
        time.sleep(0.1)
    m.screenshot("main-window", window)
    cancel(m, run, window)


# ---- silent upgrades without an earlier installation -----------------------

@scenario("handoff/silent-upgrade-without-earlier-installation-ends-quietly")
def silent_upgrade_nothing_found(m):
    distribution(m, "Upgrade App", program_info=["TYPE:APPWITHUPGRADE",
                                                 "UPGRADETHIS:Upgrade App 0.9"])
    started = time.monotonic()
    run = m.start(SETUP, "/SILENT", cwd_win=DIST)
    # A window would keep the run open; it ends by itself, at once, and
    # tells the calling program that nothing was installed.
    check_equal(run.exit_code(timeout_s=20), 1603, "exit code of setup.exe /SILENT")
    check(time.monotonic() - started < 15, "the silent run took long to end")
    check(not m.exists(default_folder("Upgrade App")), "something was installed")
    check(not m.exists(DIST + "\\Install Log-UpgradeApp.txt"), "a log was written")
    check(not m.exists(temp_folder(m) + "\\" + RETURN_ERROR), "a return error was written")


@scenario("handoff/very-silent-upgrade-only-writes-return-error")
def very_silent_upgrade_only(m):
    distribution(m, "Upgrade App", program_info=["TYPE:UPGRADEONLY",
                                                 "UPGRADETHIS:Upgrade App 0.9"])
    run = m.start(SETUP, "/VERYSILENT", cwd_win=DIST)
    check_equal(run.exit_code(timeout_s=20), 1603, "exit code of setup.exe /VERYSILENT")
    check_equal(m.read_bytes(temp_folder(m) + "\\" + RETURN_ERROR),
                (NOTHING_TO_UPGRADE + "\r\n").encode(ANSI), RETURN_ERROR)
    check(not m.exists(default_folder("Upgrade App")), "something was installed")


# ---- the animation support program --------------------------------------------

def animation_distribution(m):
    """A classic setup that asks for the animation, with enough files to keep
    its please-wait window up for a while: without the animation that window
    stays only while the files are copied."""
    distribution(m, "Anim App", gui=["GUITYPE:CLASSIC", "SHOWANIMATION:1"],
                 install=["many\\*.*<TO><PROGRAMFOLDER>\\many"])
    many = m.host_path(DIST) / "many"
    many.mkdir()
    for i in range(1000):
        (many / f"f{i:04}.txt").write_bytes(b"x")


def install_watching_busy_window(m, name, before_install=lambda: None):
    """Installs through the classic window (`before_install` runs while it is
    shown) and returns the please-wait window as it appeared."""
    # Watching from the start: the window may be up for only a second.
    watch = setup_windows.WindowWatch(m, "Installing " + name)
    run = m.start(SETUP, cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    before_install()
    outcome = setup_windows.install_now(m, run, window.text)
    check_equal(outcome, "installed", "end of the install")
    check_equal(run.exit_code(), 0, "exit code of setup.exe")
    return watch.window()


@scenario("animation/off-without-support-program")
def animation_off(m):
    animation_distribution(m)
    temp = temp_folder(m)
    busy = install_watching_busy_window(m, "Anim App")
    # Without the animation the window is 1575 twips high instead of 1800.
    check(abs(busy.rect.height - 1575 * PX) <= 3,
          f"please-wait window of {busy.rect.height} px: not the short one without animation")
    check_equal(animation_pictures(m, temp), [], "pictures without the support program")


@scenario("animation/on-with-support-program")
def animation_on(m):
    animation_distribution(m)
    m.copy_in(m.built("nyxanimsupport.exe"), DIST + "\\NYXAnimSupport.exe")
    temp = temp_folder(m)

    def support_ran():
        # The support program ran, and was waited for, before the window came;
        # it left its picture in the run's private folder.
        pictures = animation_pictures(m, temp)
        check(len(pictures) == 1 and pictures[0].parent.name.startswith("NYX-"),
              f"the support program left no picture in a private folder: {pictures}")
        check(m.exists(SYSTEM_32BIT + "\\Gif89.dll"), "the support program left no control")

    busy = install_watching_busy_window(m, "Anim App", support_ran)
    check(busy.rect.height >= 1800 * PX - 3,
          f"please-wait window of {busy.rect.height} px: too short for its animation")
    # The run's temporary picture goes with the run; the program beside the
    # setup stays.
    check_equal(animation_pictures(m, temp), [], "pictures that outlived the run")
    check_equal(list(m.host_path(temp).glob("NYX-*")), [], "private folders left")
    check(m.exists(DIST + "\\NYXAnimSupport.exe"), "the support program beside the setup went")
