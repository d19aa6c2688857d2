"""The internet updater (nyxupdater.exe of the win64 tree) run directly as a
setup runs it, as NYXIU.exe from the temporary folder, against a web server
on 127.0.0.1 (lib/http_server.py) that serves a component list and the test
component installer nyxcomponent.exe, which records its run in the registry.

A good download shows the progress window (name, bar, bytes and time left,
Cancel), runs the installer from the private folder and ends with 0. A
damaged download, an unreachable server, a server that stops in the middle
of the file and a download that is no list each end with their exit code and
a window that says why; nothing is run and no download is left behind. A
cancel in the middle of a download ends with 9, and nothing is installed.
"""
import hashlib
import re
import time
from dataclasses import dataclass
from functools import partial

from lib import pe, setup_windows
from lib.checks import Failure, check, check_equal
from lib.http_server import ComponentServer, component_list, entry, free_port
from lib.registry import add, scenario

NAME = "NYX Test Component"
ARGUMENTS = "/S /marker:first"
KEY = "HKCU\\Software\\NYXTest\\Component"
WINDOW = "frmUpdater"
INSTALLER_PATH = "/files/nyxcomponent.exe"
LIST_PATH = "/lists/components.txt"


def temp_folder(m):
    users = [p.name for p in (m.prefix / "drive_c" / "users").iterdir()
             if p.is_dir() and p.name != "Public"]
    return f"C:\\users\\{users[0]}\\Temp"


def place_updater(m):
    """The updater where a setup puts it, as setup.exe carries it; returns
    its path."""
    image = m.built("nyxupdater.exe").read_bytes()
    setup = m.built("setup.exe")
    check(pe.companion(setup, 16) == image,
          "setup.exe does not carry this build's updater as RCDATA 16")
    path = temp_folder(m) + "\\NYXIU.exe"
    m.write_bytes(path, image)
    return path


def registry_value(m, name):
    """The text of value `name` of the component's key, or None."""
    result = m.wine("reg", "query", KEY, "/v", name)
    if result.returncode != 0:
        return None
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0] == name and parts[1] == "REG_SZ":
            return parts[2] if len(parts) == 3 else ""
    return None


def private_folders(m):
    return sorted(p.name for p in m.host_path(temp_folder(m)).iterdir()
                  if p.name.upper().startswith("NYXIU-"))


def updater_log(m):
    return m.read_bytes(temp_folder(m) + "\\NYXIU.log").decode("utf-8").splitlines()


def start(m, updater, list_url, name=NAME):
    return m.start(updater, f"/URL:{list_url} /DL:{name}", cwd_win=temp_folder(m))


def wait_detail(m, run, accept, what, timeout_s=30, final=False):
    """The window's named controls once the text under the bar is accepted.
    With `final` (the text is the last the window shows), a second listing."""
    deadline = time.monotonic() + timeout_s
    while True:
        found = setup_windows.controls(m, WINDOW)
        detail = found.get("lblDetail")
        if detail and accept(detail.text):
            # A listing reads the controls one by one while the window may
            # change. A failure's message is set last, so a listing taken
            # after it was seen shows the finished window.
            return setup_windows.controls(m, WINDOW) if final else found
        if not run.bg.running():
            raise Failure(f"the updater ended before {what}")
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {timeout_s} s; the window says "
                          f"{detail.text if detail else None!r}")
        time.sleep(0.1)


def expect_nothing_left(m):
    check_equal(registry_value(m, "Installed"), None, "the component's registry value")
    check_equal(private_folders(m), [], "private folders left in the temporary folder")


@scenario("updater/good-download")
def good_download(m):
    installer = m.built("nyxcomponent.exe").read_bytes()
    updater = place_updater(m)
    with ComponentServer() as server:
        # About four seconds, so the window can be seen at work.
        url = server.add(INSTALLER_PATH, installer, bytes_per_second=len(installer) // 4)
        list_url = server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)]))
        run = start(m, updater, list_url)
        window = setup_windows.wait_named(m, WINDOW, run)
        found = wait_detail(m, run, lambda t: "left" in t, "a time left")
        m.screenshot("updater-progress", window)
        check_equal(window.text, "Component Download", "the window's caption")
        check_equal(found["lblComponent"].text, "Downloading " + NAME, "the heading")
        check(re.fullmatch(r"\d+ KB of \d+ KB, about \d+ seconds? left", found["lblDetail"].text),
              f"bytes and time left: {found['lblDetail'].text!r}")
        check(found["cmdCancel"].enabled and found["cmdCancel"].text == "Cancel",
              "Cancel is offered while downloading")
        check(found["barProgress"].visible, "the progress bar is shown")
        code = run.exit_code(timeout_s=60)
        check_equal(server.sent(INSTALLER_PATH), [len(installer)], "bytes served")
    check_equal(code, 0, "the updater's exit code")
    check_equal(registry_value(m, "Installed"), ARGUMENTS, "the installer's arguments")
    # It ran from its own numbered folder in a private folder of the
    # temporary folder, which went at the end.
    program = registry_value(m, "Program") or ""
    check(re.fullmatch(re.escape(temp_folder(m)) + r"\\NYXIU-[0-9a-f]{12}\\1\\nyxcomponent\.exe",
                       program, re.IGNORECASE), f"where the installer ran: {program!r}")
    check_equal(private_folders(m), [], "private folders left in the temporary folder")
    log = updater_log(m)
    check(any(l.endswith(f" - Verified {NAME}: {len(installer)} bytes, SHA-256 "
                         + hashlib.sha256(installer).hexdigest()) for l in log),
          f"the log's verification line: {log}")
    check(log[-2].endswith(f" - {NAME} installed.") and log[-1].endswith(" - Exit code 0"),
          f"the log's last lines: {log[-2:]}")


@dataclass
class Fault:
    name: str
    exit_code: int
    message: str            # a regular expression the window's text must match
    serve: callable         # (server, installer bytes) -> the list's address
    wait_s: int = 30        # for the message to show


def damaged(server, installer):
    url = server.add(INSTALLER_PATH, installer[:1000] + bytes([installer[1000] ^ 0xFF])
                     + installer[1001:])
    return server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)]))


def unreachable(server, installer):
    return f"http://127.0.0.1:{free_port()}{LIST_PATH}"


def stops_midway(server, installer):
    url = server.add(INSTALLER_PATH, installer, stop_after=len(installer) // 2)
    return server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)]))


def stalls_midway(server, installer):
    url = server.add(INSTALLER_PATH, installer, stall_after=len(installer) // 2)
    return server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)]))


def error_page(server, installer):
    return server.add(LIST_PATH, b"<html><body>Service unavailable</body></html>")


def cut_list(server, installer):
    url = server.add(INSTALLER_PATH, installer)
    return server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)],
                                                end=False))


FAULTS = [
    Fault("damaged-download", 6,
          re.escape(f"{NAME} was not installed: its SHA-256 differs from the component list's, "
                    "so it is damaged or not the file the publisher named. It was not run. "
                    "The download was deleted."), damaged),
    Fault("unreachable-server", 2,
          r"The component list could not be downloaded from http://127\.0\.0\.1:\d+"
          + re.escape(LIST_PATH) + r": the server cannot be reached\.", unreachable),
    Fault("server-stops-midway", 5,
          re.escape(f"{NAME} could not be downloaded from http://127.0.0.1:") + r"\d+"
          + re.escape(INSTALLER_PATH + ": ")
          + r"(the server stopped sending after \d+ of \d+ bytes|the connection was broken .*)"
          + re.escape(". Nothing was installed."), stops_midway),
    # Silence with the connection open is given up after 30 seconds.
    Fault("server-stalls-midway", 5,
          re.escape(f"{NAME} could not be downloaded from http://127.0.0.1:") + r"\d+"
          + re.escape(INSTALLER_PATH + ": the server did not answer in time (after ") + r"\d+"
          + r" of \d+ bytes\)\. Nothing was installed\.", stalls_midway, 45),
    Fault("error-page-for-a-list", 3,
          r".*is no usable component list: it does not begin with \"NYX COMPONENT LIST 1\"\.",
          error_page),
    Fault("cut-list", 3, r".*is no usable component list: it ends before \"END OF LIST\"; "
          r"it may have been cut off\.", cut_list),
]


def fault(case, m):
    installer = m.built("nyxcomponent.exe").read_bytes()
    updater = place_updater(m)
    with ComponentServer() as server:
        list_url = case.serve(server, installer)
        run = start(m, updater, list_url)
        window = setup_windows.wait_named(m, WINDOW, run)
        found = wait_detail(m, run, lambda t: re.fullmatch(case.message, t.replace("\r\n", " ")),
                            "the failure's message", timeout_s=case.wait_s, final=True)
        m.screenshot(f"updater-{case.name}", window)
        check_equal(found["lblComponent"].text, "Not installed", "the heading")
        check(not found["barProgress"].visible, "the bar is hidden")
        check_equal((found["cmdCancel"].text, found["cmdCancel"].enabled), ("Close", True),
                    "the button")
        # The window stays until the user closes it.
        time.sleep(1)
        check(run.bg.running(), "the updater ended before its window was closed")
        m.driver.click("@" + WINDOW, "@cmdCancel")
        code = run.exit_code(timeout_s=20)
    check_equal(code, case.exit_code, "the updater's exit code")
    expect_nothing_left(m)
    log = updater_log(m)
    check(log[-1].endswith(f" - Exit code {case.exit_code}"), f"the log's last line: {log[-1:]}")


for _case in FAULTS:
    add(f"updater/{_case.name}", partial(fault, _case))


@scenario("updater/cancel")
def cancel(m):
    installer = m.built("nyxcomponent.exe").read_bytes()
    updater = place_updater(m)
    with ComponentServer() as server:
        url = server.add(INSTALLER_PATH, installer, bytes_per_second=len(installer) // 20)
        list_url = server.add(LIST_PATH, component_list([entry(NAME, url, installer, ARGUMENTS)]))
        run = start(m, updater, list_url)
        setup_windows.wait_named(m, WINDOW, run)
        wait_detail(m, run, lambda t: t.startswith(tuple("123456789")), "some bytes")
        m.driver.click("@" + WINDOW, "@cmdCancel")
        code = run.exit_code(timeout_s=20)
        sent = server.sent(INSTALLER_PATH)
    check_equal(code, 9, "the updater's exit code")
    check(sent and sent[0] < len(installer), f"the download was stopped: {sent}")
    expect_nothing_left(m)
    check(updater_log(m)[-2].endswith(" - The download was cancelled. Nothing was installed."),
          "the log says it was cancelled")
