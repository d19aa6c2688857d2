"""The RUNPROGRAMS list of a real install: a program that the setup waits
for (it writes a marker file and ends with exit code 3010, which asks for a
restart), a program that does not exist, and a document opened with its
associated program without waiting.

nyxexitcode.exe plays both programs: it writes its current folder and its
extra words into the marker file it is given. The document's type is
associated with it too, so its marker shows how the shell opened it.
"""
import time

from lib import setup_windows
from lib.checks import check, check_equal
from lib.logmask import masked
from lib.registry import scenario

DIST = "C:\\dist"
TARGET = "C:\\Program Files\\Run App"
OUT = "C:\\out"
LOG_NAME = "Install Log-RunApp.txt"
WAITED = TARGET + "\\tools\\nyxexitcode.exe " + OUT + "\\waited.txt 3010 first"


def payload(m):
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    m.copy_in(m.built("nyxexitcode.exe"), DIST + "\\nyxexitcode.exe")
    m.write_bytes(DIST + "\\readme.nyxdoc", b"read me")
    m.write_bytes(OUT + "\\placeholder", b"")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Run App", "VERSION:1.0",
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Run App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", "nyxexitcode.exe<TO><PROGRAMFOLDER>\\tools\\nyxexitcode.exe", "</INSTALL>",
        "<RUNPROGRAMS>",
        "<PROGRAMFOLDER>\\tools\\nyxexitcode.exe " + OUT + "\\waited.txt 3010 first",
        "\\missing.exe",
        "readme.nyxdoc <NOWAIT>",
        "</RUNPROGRAMS>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")
    # The document type opens with nyxexitcode.exe, which writes its marker.
    m.must("reg", "add", "HKCR\\.nyxdoc", "/ve", "/d", "NyxRunDoc", "/f")
    m.must("reg", "add", "HKCR\\NyxRunDoc\\shell\\open\\command", "/ve", "/d",
           f'"{DIST}\\nyxexitcode.exe" "{OUT}\\document.txt" 0 "%1"', "/f")


def marker(m, name, timeout_s=0):
    """The marker's lines (current folder first); None when it never came."""
    deadline = time.monotonic() + timeout_s
    while not m.exists(OUT + "\\" + name):
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)
    time.sleep(0.2)  # the program may still be writing
    return m.read_bytes(OUT + "\\" + name).decode("utf-8").split("\r\n")[:-1]


@scenario("actions/run_programs")
def run_programs(m):
    payload(m)
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    completion = {}

    def read_completion(w):
        # install_now ticks "not now" afterwards: nothing may restart the
        # test machine.
        completion.update(setup_windows.controls(m, w.name))

    outcome = setup_windows.install_now(m, run, window.text, completion=read_completion)
    check_equal(outcome, "installed", "end of the install")
    # A program of the run asked for a restart (3010): a success that needs it.
    check_equal(run.exit_code(timeout_s=60), 3010, "exit code of setup.exe")

    # The waited program ran to its end before the completion window, in
    # its own folder.
    check_equal(marker(m, "waited.txt"), [TARGET + "\\tools", "first"], "the waited program's marker")
    # 3010 asked for a restart: the completion window says so and offers
    # "not now" instead of its other offers.
    for name, visible in (("lblRestartTitle", True), ("chkRestartNo", True),
                          ("chkOpenProgram", False), ("chkReadme", False)):
        check(name in completion, f"the completion window has no {name}: {sorted(completion)}")
        check_equal(completion[name].visible, visible, f"{name} visible")

    # The document was opened by its associated program, the setup folder
    # as its working folder.
    document = marker(m, "document.txt", timeout_s=20)
    check(document is not None, "the document was not opened")
    check_equal(document[0].lower(), DIST.lower(), "working folder of the opened document")
    check(len(document) == 2 and document[1].lower().endswith("readme.nyxdoc"),
          f"the document's program was not given the document: {document}")

    log = masked(m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")).split("\n")
    begin = log.index("<time> - BEGIN Processing Run Program items")
    check_equal(log[begin:begin + 8], [
        "<time> - BEGIN Processing Run Program items",
        "<time> - RUN PROGRAM: " + WAITED,
        "<time> - RUN PROGRAM SUCCESSFUL",
        "<time> - RUN PROGRAM: " + DIST + "\\missing.exe",
        "<time> - RUN PROGRAM FAILED!",
        "<time> - RUN PROGRAM (NO WAIT): " + DIST + "\\readme.nyxdoc",
        "<time> - RUN PROGRAM SUCCESSFUL",
        "<time> - END Processing Run Program items",
    ], "the run program lines of the log")
