"""Custom prerequisites of a real install: a component that a registry check
finds missing, supplied by an installer that ships with the setup (at once
through the missing-requirement window, or just before the copy) or by the
internet updater, after which the check passes and the program installs.

reg.exe plays the installer that ships with the setup: it writes the value
the check looks for. The internet updater is the one setup.exe carries; a
web server on 127.0.0.1 serves it the component list and the test
component installer nyxcomponent.exe, which writes the value the check looks
for. A damaged download is refused by the updater: nothing runs, and the
setup ends with its End line and installs nothing.
"""

import time

from lib import setup_windows
from lib.checks import check, check_equal
from lib.http_server import ComponentServer, component_list, entry
from lib.logmask import masked
from lib.registry import add

from .engine_install import reg_value

DIST = "C:\\dist"
TARGET = "C:\\Program Files\\Prereq App"
LOG_NAME = "Install Log-PrereqApp.txt"
KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NyxPrereq\\AcmeRuntime"
INSTALLER = ("C:\\windows\\system32\\reg.exe add HKLM\\SOFTWARE\\NyxPrereq\\AcmeRuntime "
             "/v Version /d 2.0 /f")
WINDOW = "frmMissingRequirement1"
COMPONENT = "AcmeRuntime"
COMPONENT_KEY = "HKEY_CURRENT_USER\\Software\\NYXTest\\Component"
CHECK = "REGISTRY: " + KEY + "<VALUE>Version<IF>>=2.0"


def payload(m, keys, check_line=CHECK):
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    m.write_bytes(DIST + "\\app.txt", b"the program")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Prereq App", "VERSION:1.0",
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Prereq App",
        "</PROGRAMINFO>",
        "<PREREQUISITES>",
        "CUSTOMPREREQUISITE: Acme Runtime",
        check_line,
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


def offer_download(m, list_url, shot):
    """The setup up to the missing-requirement window's Download & Install,
    clicked; returns the run."""
    payload(m, ["ACTIONTOTAKE: 3", "IUNAME: " + COMPONENT, "IUFILE: " + list_url,
                "IULONGERWAIT: 1"],
            check_line="REGISTRY: " + COMPONENT_KEY + "<VALUE>Installed")
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    w, texts = window_texts(m, run, shot)
    check_equal(texts.get("cmdDownloadInstall"), "Download & Install", "the download button")
    check("cmdDownloadWebpage" not in texts, "the web-page button is hidden")
    check_equal(texts.get("lblLine3"), "This component takes several minutes to download and install.",
                "the longer-wait line")
    m.driver.click(w.text, "@cmdDownloadInstall")
    return run


def component_value(m):
    result = m.wine("reg", "query", COMPONENT_KEY, "/v", "Installed")
    return result.stdout if result.returncode == 0 else None


def updater_offer(m):
    installer = m.built("nyxcomponent.exe").read_bytes()
    with ComponentServer() as server:
        # About three seconds, so that the updater's window is seen at work.
        url = server.add("/files/acme.exe", installer, bytes_per_second=len(installer) // 3)
        list_url = server.add("/lists/components.txt",
                              component_list([entry(COMPONENT, url, installer, "/S")]))
        run = offer_download(m, list_url, "updater-offer")
        updater = setup_windows.wait_named(m, "frmUpdater", run)
        m.screenshot("updater-offer-download", updater)
        notice = setup_windows.wait_named(m, "Notice1", run, timeout_s=60)
        m.screenshot("updater-success", notice)
        m.driver.click(notice.text, "@Command1")
        check_equal(server.sent("/files/acme.exe"), [len(installer)], "bytes of the installer served")
    window = setup_windows.wait_install_window(m, run)
    outcome = setup_windows.install_now(m, run, window.text)
    check_equal(outcome, "installed", "end of the install")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of setup.exe")
    check(m.exists(TARGET + "\\app.txt"), "the program was not installed")
    check("/S" in (component_value(m) or ""), "the component installer did not run")


def updater_offer_damaged_download(m):
    installer = m.built("nyxcomponent.exe").read_bytes()
    damaged = bytearray(installer)  # the same size, one byte changed
    damaged[len(damaged) // 2] ^= 0xFF
    damaged = bytes(damaged)
    with ComponentServer() as server:
        url = server.add("/files/acme.exe", damaged)
        list_url = server.add("/lists/components.txt",
                              component_list([entry(COMPONENT, url, installer, "/S")]))
        run = offer_download(m, list_url, "updater-offer-damaged")
        updater = setup_windows.wait_named(m, "frmUpdater", run)
        deadline = time.monotonic() + 30
        while True:
            found = setup_windows.controls(m, "frmUpdater")
            detail = found.get("lblDetail")
            if detail and "SHA-256" in detail.text:
                break
            check(time.monotonic() < deadline,
                  f"the updater never said why: {detail.text if detail else None!r}")
            time.sleep(0.2)
        m.screenshot("updater-offer-damaged-refused", updater)
        m.driver.click(updater.text, "@cmdCancel")  # "Close"
        # Not installed, so the check still fails: the setup says so and ends.
        notice = setup_windows.wait_named(m, "Notice1", run, timeout_s=60)
        m.screenshot("updater-offer-damaged-notice", notice)
        m.driver.click(notice.text, "@Command1")
        code = run.exit_code(timeout_s=60)
    check(code is not None, "setup.exe did not end")
    check_equal(component_value(m), None, "the component's registry value (nothing ran)")
    check(not m.exists(TARGET + "\\app.txt"), "the program was installed")
    log = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    check("A required component, Acme Runtime, does not exist on the machine and was not "
          "installed. Therefore program installation cannot proceed and will now end." in log,
          "the End step's line is not in the log:\n" + log[-2000:])


for name, function in (("prerequisites/included_installer_now", included_installer_now),
                       ("prerequisites/included_installer_before_copy", included_installer_before_copy),
                       ("prerequisites/updater_offer", updater_offer),
                       ("prerequisites/updater_offer_damaged_download",
                        updater_offer_damaged_download)):
    add(name, function)
