"""Custom prerequisites of a real install: a component that a registry check
finds missing, supplied by an installer that ships with the setup (at once
through the missing-requirement window, or just before the copy) or by the
internet updater, after which the check passes and the program installs.

reg.exe plays the installer that ships with the setup: it writes the value
the check looks for. nyxupdaterstandin.exe plays the internet updater beside
the setup: it writes its command line into C:\\out\\updater.txt and the
value for every component it is asked for.
"""

from lib import setup_windows
from lib.checks import check, check_equal
from lib.logmask import masked
from lib.registry import add

from .engine_install import reg_value

DIST = "C:\\dist"
TARGET = "C:\\Program Files\\Prereq App"
OUT = "C:\\out"
LOG_NAME = "Install Log-PrereqApp.txt"
KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NyxPrereq\\AcmeRuntime"
INSTALLER = ("C:\\windows\\system32\\reg.exe add HKLM\\SOFTWARE\\NyxPrereq\\AcmeRuntime "
             "/v Version /d 2.0 /f")
LIST = "http://127.0.0.1:9/components.txt"
WINDOW = "frmMissingRequirement1"


def payload(m, keys):
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    m.copy_in(m.built("nyxupdaterstandin.exe"), DIST + "\\NYXInternetUpdater.exe")
    m.write_bytes(DIST + "\\app.txt", b"the program")
    m.write_bytes(OUT + "\\placeholder", b"")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Prereq App", "VERSION:1.0",
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Prereq App",
        "</PROGRAMINFO>",
        "<PREREQUISITES>",
        "CUSTOMPREREQUISITE: Acme Runtime",
        "REGISTRY: " + KEY + "<VALUE>Version<IF>>=2.0",
        *keys,
        "/CUSTOMPREREQUISITE",
        "</PREREQUISITES>",
        "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", "app.txt<TO><PROGRAMFOLDER>\\app.txt", "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def window_texts(m, run, shot):
    """Waits for the missing-requirement window, keeps its picture and
    returns its visible controls' texts by name."""
    w = setup_windows.wait_named(m, WINDOW, run)
    m.screenshot(shot, w)
    shown = setup_windows.controls(m, WINDOW)
    return w, {name: c.plain_text for name, c in shown.items() if c.visible}


def install_and_check(m, run, log_lines):
    window = setup_windows.wait_install_window(m, run)
    outcome = setup_windows.install_now(m, run, window.text)
    check_equal(outcome, "installed", "end of the install")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of setup.exe")
    check(m.exists(TARGET + "\\app.txt"), "the program was not installed")
    check_equal(reg_value(m, KEY, "Version"), "2.0", "the component's registry value")
    log = masked(m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")).split("\n")
    for line in ["**CUSTOM PREREQUISITE CHECK RESULTS**", "Checking Acme Runtime",
                 "Setting registry view to 64-bit.", "Prerequisite failed.", *log_lines]:
        check(line in log, f"the log has no line {line!r}:\n" + "\n".join(log[:80]))


def included_installer_now(m):
    payload(m, ["ACTIONTOTAKE: 4", "RUNFILE: " + INSTALLER, "RUNFILENOW: 1"])
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    w, texts = window_texts(m, run, "run-file-now")
    check_equal(w.text, "Missing Requirement", "the window's caption")
    check_equal(texts.get("lblLine1"), "Acme Runtime To install this program your computer must have",
                "the first line")
    check_equal(texts.get("cmdDownloadInstall"), "Start Install", "the install button")
    check("cmdDownloadWebpage" not in texts and "lblLine3" not in texts,
          f"only the install button and two lines show: {sorted(texts)}")
    m.driver.click(w.text, "@cmdDownloadInstall")
    install_and_check(m, run, [])


def included_installer_before_copy(m):
    payload(m, ["ACTIONTOTAKE: 4", "RUNFILE: " + INSTALLER])
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    install_and_check(m, run, [
        "<time> - BEGIN Preinstall Prerequisite installations",
        "<time> - Running all .EXE's needed to install Acme Runtime",
        "<time> - Running " + INSTALLER,
        "<time> - Success",
        "<time> - Now retrying Acme Runtime to see if it now exists.",
        "<time> - Success on Acme Runtime - it was successfully installed and now exists.",
        "<time> - END Preinstall Prerequisite installations",
    ])


def updater_offer(m):
    payload(m, ["ACTIONTOTAKE: 3", "IUNAME: AcmeRuntime", "IUFILE: " + LIST, "IULONGERWAIT: 1",
                "WEBPAGE: http://127.0.0.1:9/acme.html"])
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    w, texts = window_texts(m, run, "updater-offer")
    check_equal(texts.get("cmdDownloadInstall"), "Download & Install", "the download button")
    check("cmdDownloadWebpage" not in texts, "the web-page button is hidden")
    check_equal(texts.get("lblLine3"), "This component takes several minutes to download and install.",
                "the longer-wait line")
    m.driver.click(w.text, "@cmdDownloadInstall")
    notice = setup_windows.wait_named(m, "Notice1", run)
    m.screenshot("updater-success", notice)
    m.driver.click(notice.text, "@Command1")
    install_and_check(m, run, [])
    args = m.read_bytes(OUT + "\\updater.txt").decode("utf-8").split("\r\n")[:-1]
    check_equal(args, ["/URL:" + LIST, "/DL:AcmeRuntime"], "the updater's command line")


for name, function in (("prerequisites/included_installer_now", included_installer_now),
                       ("prerequisites/included_installer_before_copy", included_installer_before_copy),
                       ("prerequisites/updater_offer", updater_offer)):
    add(name, function)
