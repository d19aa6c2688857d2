"""Where setup.exe takes its definition from, and the notices it shows when
there is none or when it lacks a required section.

Each scenario builds a distribution folder C:\\dist (and others as needed)
inside its own clean prefix. "/DATDIAG" makes the setup write the lines it
loaded to NYXset-noenc.dat, which tells us which source it used.
"""
from dataclasses import dataclass
from functools import partial

from lib import display
from lib.checks import check, check_equal, check_near
from lib.registry import add, scenario
from lib.wine import text_file

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
LOOSE_DEFINITION = DIST + "\\NYXset.dat"
FLAG_FILE = "bp-nyxsetflag.dat"
DATDIAG_FILE = "NYXset-noenc.dat"
BUILDER_KEY = r"HKLM\SOFTWARE\NYX Setup"

CANNOT_LOAD = (
    "Setup Error! Did you extract your files?  This setup program could not access one "
    "or more of the files it needed.  If you received this program as a .ZIP file, make "
    "sure you EXTRACT all of the files to the same folder before running Setup.")
MISSING_SECTIONS = ("Setup Error: The Setup definition file is missing the <PROGRAMINFO> "
                    "and/or <INSTALL> sections.  Setup aborted.")

# A complete definition. Its GUITYPE names no window, so a run that loads it
# ends by itself after the main window's load, without a window to drive.
# "VERSION:1.0 " keeps its blank.
DEMO_APP = ["<PROGRAMINFO>", "NAME:Demo App", "VERSION:1.0 ", "</PROGRAMINFO>",
            "<GUI>", "GUITYPE:NONE", "</GUI>",
            "<INSTALL>", "readme.txt<TO><PROGRAMFOLDER>", "</INSTALL>"]
# Lacks its INSTALL section: loading it ends in the missing-sections notice.
NO_INSTALL = ["<PROGRAMINFO>", "NAME:Loose File App", "VERSION:2.0 ", "</PROGRAMINFO>"]
# Complete, told apart from DEMO_APP by its name.
OTHER_APP = ["<PROGRAMINFO>", "NAME:Other App", "VERSION:3.0 ", "</PROGRAMINFO>",
             "<GUI>", "GUITYPE:NONE", "</GUI>",
             "<INSTALL>", "readme.txt<TO><PROGRAMFOLDER>", "</INSTALL>"]


def place_setup(m, path=SETUP):
    m.copy_in(m.built("setup.exe"), path)


def embed_definition(m, lines, exe=SETUP):
    """Stores `lines` enciphered inside `exe` as the builder does."""
    plain = "C:\\fixtures\\plain.dat"
    m.write_lines(plain, lines)
    m.must(m.built("nyxcipher.exe"), "embed", exe, plain)


# ---- the notice window ----------------------------------------------------

NOTICE = "Notice"
PX = 1 / 15                   # pixels per twip: the prefixes run at 96 DPI
WIDE_LABEL = 6612 * PX        # label width for texts of more than 40 characters
NARROW_LABEL = 4932 * PX
BUTTON_GAP = 200 * PX         # from the label's bottom to the button row
BOTTOM_MARGIN = 600 * PX      # from the button's bottom to the window's outer bottom
RIGHT_MARGIN = 200 * PX       # from the label's right to the window's outer right
SLACK = 3                     # pixels lost to rounding twips


def check_notice(window, controls, text):
    check_equal(window.text, NOTICE, "caption of the notice")
    shown = [c for c in controls if c.visible]
    labels = [c for c in shown if c.text == text]
    check(labels, f"no visible control reads {text!r}; visible texts: "
                  f"{[c.text for c in shown]}")
    label = labels[0]
    buttons = [c for c in shown if c.cls == "Button"]
    check_equal([b.plain_text for b in buttons], ["OK"],
                "visible buttons and check boxes of the notice")
    ok = buttons[0]
    check(ok.enabled, "the OK button is disabled")

    check_near(ok.rect.centre_x, window.client_width / 2, 6,
               "horizontal centre of OK against the client area's")
    check(ok.rect.top >= label.rect.bottom + BUTTON_GAP - SLACK,
          f"OK (top {ok.rect.top}) is not below the label (bottom {label.rect.bottom})")
    check(label.rect.right <= window.client_width and ok.rect.bottom <= window.client_height,
          f"label {label.rect} or OK {ok.rect} reaches outside the client area "
          f"{window.client_width}x{window.client_height}")
    check_near(window.rect.width, label.rect.right + RIGHT_MARGIN, SLACK,
               "outer width of the notice (label right + margin)")
    check_near(window.rect.height, ok.rect.bottom + BOTTOM_MARGIN, SLACK,
               "outer height of the notice (OK bottom + margin)")
    if len(text) > 40:
        check_near(label.rect.width, WIDE_LABEL, SLACK,
                   f"label width for a text of {len(text)} characters "
                   f"(narrow would be {NARROW_LABEL:.0f})")
        check(label.rect.height >= 30, f"label of {label.rect.height} px holds one line; "
                                       "a long text must wrap")
    check_near(window.rect.centre_x, display.WIDTH / 2, SLACK, "horizontal centre of the notice")
    check_near(window.rect.centre_y, display.HEIGHT / 2, SLACK, "vertical centre of the notice")


def answer_notice(m, run, text, shot="notice"):
    """Expects the notice with `text`, records it, clicks OK and expects the
    setup to end as a failed run (exit code 1603)."""
    m.driver.wait_window(NOTICE)
    window, controls = m.driver.list(NOTICE)
    m.screenshot(shot, window)
    check_notice(window, controls, text)
    m.driver.click(NOTICE, "OK")
    m.driver.wait_gone(NOTICE)
    check_equal(run.exit_code(), 1603, "exit code of setup.exe after OK")


def expect_quiet_end(run):
    """No notice (it would keep the run open); nothing was installed, so the
    exit code says the install did not happen (1603)."""
    check_equal(run.exit_code(), 1603, "exit code of setup.exe")


# ---- scenarios ------------------------------------------------------------

@scenario("notice/no-definition")
def no_definition(m):
    place_setup(m)
    answer_notice(m, m.start(SETUP, cwd_win=DIST), CANNOT_LOAD)


@scenario("notice/missing-install-section")
def missing_install_section(m):
    place_setup(m)
    m.write_lines(LOOSE_DEFINITION, NO_INSTALL)
    m.write_bytes(DIST + "\\" + FLAG_FILE, b"")
    answer_notice(m, m.start(SETUP, cwd_win=DIST), MISSING_SECTIONS)


@scenario("resource/datdiag-writes-deciphered-lines")
def resource_datdiag(m):
    place_setup(m)
    stub = m.read_bytes(SETUP)
    embed_definition(m, DEMO_APP)
    built = m.read_bytes(SETUP)
    check(built != stub, "nyxcipher embed left setup.exe unchanged")
    check(b"Demo App" not in built, "the embedded definition is readable as plain text")
    expect_quiet_end(m.start(SETUP, "/DATDIAG", cwd_win=DIST))
    # The cipher marker line comes back empty; every other line as written.
    check_equal(m.read_bytes(DIST + "\\" + DATDIAG_FILE), text_file([""] + DEMO_APP),
                DATDIAG_FILE)


@dataclass
class SourceCase:
    name: str
    args: str
    used: str                   # "resource", "file" or "none": what the run loads
    loose_file: bool = True     # NYXset.dat (without INSTALL) beside setup.exe
    flag_file: bool = False     # bp-nyxsetflag.dat beside it
    builder_key_view: int = 0   # 32 or 64: the builder's key exists in that view


SOURCE_CASES = [
    SourceCase("resource-by-default", "/DATDIAG", "resource"),
    # The flag file only matters when there is no resource.
    SourceCase("flag-file-does-not-beat-resource", "/DATDIAG", "resource", flag_file=True),
    # The builder's key is looked up in the 32-bit view only.
    SourceCase("builder-key-in-64-bit-view-ignored", "/DATDIAG", "resource",
               builder_key_view=64),
    SourceCase("builder-key-prefers-file", "/DATDIAG", "file", builder_key_view=32),
    SourceCase("ps-prefers-file", "/PS /DATDIAG", "file"),
    SourceCase("ps-in-lower-case", "/ps /datdiag", "file"),
    # "/PS" without a file loads nothing: an empty definition.
    SourceCase("ps-without-file", "/PS /DATDIAG", "none", loose_file=False),
]

EXPECTED_DATDIAG = {
    "resource": text_file([""] + DEMO_APP),
    "file": text_file(NO_INSTALL),
    "none": b"",
}


def source_choice(case, m):
    place_setup(m)
    embed_definition(m, DEMO_APP)
    if case.loose_file:
        m.write_lines(LOOSE_DEFINITION, NO_INSTALL)
    if case.flag_file:
        m.write_bytes(DIST + "\\" + FLAG_FILE, b"")
    if case.builder_key_view:
        m.reg_add(BUILDER_KEY, case.builder_key_view)
    run = m.start(SETUP, case.args, cwd_win=DIST)
    if case.used == "resource":
        expect_quiet_end(run)
    else:
        answer_notice(m, run, MISSING_SECTIONS)
    check_equal(m.read_bytes(DIST + "\\" + DATDIAG_FILE), EXPECTED_DATDIAG[case.used],
                f"{DATDIAG_FILE} (the {case.used} definition)")


for _case in SOURCE_CASES:
    add(f"source-choice/{_case.name}", partial(source_choice, _case))


# A definition path on the command line moves the setup folder and the
# current folder there, whatever folder the setup was started in.
PATH_CASES = [
    ("as-written", r"C:\other\NYXset.dat /DATDIAG"),
    ("lower-case", r"c:\other\nyxset.dat /datdiag"),
    ("extra-blanks", r"  C:\other\NYXset.dat    /DATDIAG  "),
]


def definition_path(command_line, m):
    place_setup(m)
    m.write_lines(r"C:\other\NYXset.dat", OTHER_APP)
    m.write_bytes("C:\\other\\" + FLAG_FILE, b"")
    expect_quiet_end(m.start(SETUP, command_line, cwd_win="C:\\"))
    check_equal(m.read_bytes("C:\\other\\" + DATDIAG_FILE), text_file(OTHER_APP),
                f"C:\\other\\{DATDIAG_FILE}")
    for stray in ("C:\\" + DATDIAG_FILE, DIST + "\\" + DATDIAG_FILE):
        check(not m.exists(stray), f"{stray} written: the current folder did not move")


for _name, _line in PATH_CASES:
    add(f"definition-path/{_name}", partial(definition_path, _line))
