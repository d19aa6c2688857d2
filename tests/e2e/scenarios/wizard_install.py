"""The wizard as a user goes through it: the first screen, the folder window
opened by the Change link, the information text to agree to, the question
that creates the new folder, the install and the finish screen, in the
standard styles and the drawn-button family, in English and another
language, at 96 and 144 dots per inch. Also a cancel in the middle of a long
install, which must roll everything back."""
import os
import subprocess
import time
from functools import partial

from lib.checks import check, check_equal
from lib.logmask import golden, masked
from lib.setup_windows import controls, wait_control, wait_controls, wait_named
from lib.registry import add, scenario

from .engine_install import tree

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
TARGET = "C:\\Wizard Target\\Wizard App"
LOG_NAME = "Install Log-WizardApp.txt"
LICENCE = ["You may use this program on any number of computers.",
           "It comes without warranty of any kind."]


def distribution(m, style, language, extra_files=0):
    m.copy_in(m.built("setup.exe"), SETUP)
    m.write_bytes(DIST + "\\app.exe", b"MZ wizard app")
    m.write_bytes(DIST + "\\readme.txt", b"read me")
    install = ["app.exe<TO><PROGRAMFOLDER>\\app.exe", "readme.txt<TO><PROGRAMFOLDER>"]
    if extra_files:
        # Enough data that the install runs for a while.
        block = os.urandom(256 * 1024)
        for i in range(extra_files):
            m.write_bytes(f"{DIST}\\bulk\\file{i:04}.bin", block)
        install.append("bulk\\*.*<TO><PROGRAMFOLDER>\\bulk")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Wizard App", "VERSION: 2.0", "INITIALFOLDER:Wizard App",
        "UNINSTALLSUPPORT:1", "</PROGRAMINFO>",
        "<GUI>", f"GUITYPE:{style}", f"USELANGUAGE:{language}", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "OPENPROGRAM:<PROGRAMFOLDER>\\app.exe<UNCHECKED>",
        "OPENREADME:<PROGRAMFOLDER>\\readme.txt", "</MISCELLANEOUS>",
        "<DISCLAIMER>", *LICENCE, "</DISCLAIMER>",
        "<INSTALL>", *install, "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def check_inside(window, shown, what):
    """Every visible control lies inside the window's client area, and no two
    visible buttons overlap."""
    for c in shown.values():
        if not c.visible:
            continue
        check(c.rect.left >= 0 and c.rect.top >= 0 and c.rect.right <= window.client_width + 1
              and c.rect.bottom <= window.client_height + 1,
              f"{what}: {c.name} {c.rect} lies outside the window "
              f"({window.client_width} x {window.client_height})")
    pressable = [c for c in shown.values() if c.visible and c.name.startswith("cmd")]
    for i, a in enumerate(pressable):
        for b in pressable[i + 1:]:
            apart = (a.rect.right <= b.rect.left or b.rect.right <= a.rect.left or
                     a.rect.bottom <= b.rect.top or b.rect.bottom <= a.rect.top)
            check(apart, f"{what}: {a.name} {a.rect} overlaps {b.name} {b.rect}")


def check_painted(shot, window, shown, names, what):
    """The buttons `names` are drawn in the screenshot `shot` (the screen):
    their area is not one flat colour."""
    border = (window.rect.width - window.client_width) // 2
    top = window.rect.top + window.rect.height - window.client_height - border
    left = window.rect.left + border
    for name in names:
        r = shown[name].rect
        colours = subprocess.run(
            ["convert", str(shot), "-crop", f"{r.width}x{r.height}+{left + r.left}+{top + r.top}",
             "-format", "%k", "info:"], capture_output=True, text=True, check=True).stdout
        check(int(colours) > 4, f"{what}: {name} is not drawn ({colours} colours at {r})")


# style, language, dpi, the drawn buttons' family, next/finish button names
WIZARD_CASES = [
    ("WIZARD1", "ENGLISH", 96),
    ("WIZARD2", "GERMAN", 144),
    ("WIZARD2", "ENGLISH", 96),
    ("WIZARD3", "ENGLISH", 144),
    ("WIZARD5", "FRENCH", 96),
]


def buttons(style):
    drawn = style not in ("WIZARD1", "WIZARD2")
    suffix = "2" if drawn else ""
    return {k: v + suffix for k, v in
            (("next", "cmdGoNext"), ("back", "cmdGoBack"), ("cancel", "cmdGoEnd"),
             ("finish", "cmdFinish"))}


def wizard_install(style, language, dpi, m):
    m.set_dpi(dpi)
    distribution(m, style, language)
    b = buttons(style)
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    shown = controls(m, "frmWizard1")
    m.screenshot("first-screen", wizard)
    check_inside(wizard, shown, "first screen")
    check(shown["lblInstallPath"].text.startswith("C:\\Program Files"),
          f"default folder {shown['lblInstallPath'].text!r}")

    # The Change link opens the folder window; a typed folder comes back.
    m.driver.click("@frmWizard1", "@lblChangeSelFolder")
    browse = wait_named(m, "frmFolderBrowse", run)
    m.screenshot("folder-window", browse)
    check_inside(browse, controls(m, "frmFolderBrowse"), "folder window")
    m.driver.type("@frmFolderBrowse", "@Text1", TARGET)
    m.driver.click("@frmFolderBrowse", "@Command1")
    m.driver.wait_gone("@frmFolderBrowse")
    check_equal(controls(m, "frmWizard1")["lblInstallPath"].text,
                TARGET, "folder after the folder window")

    # The information screen: Next is locked until the user agrees.
    m.driver.click("@frmWizard1", "@" + b["next"])
    info = wait_control(m, "frmWizard1", "txtInfoText", run, 30)
    check(LICENCE[0] in info.text, f"information text {info.text!r}")
    shown = controls(m, "frmWizard1")
    check(shown[b["back"]].visible, "Back is shown on the information screen")
    check(shown[b["cancel"]].visible, "Cancel is shown on the information screen")
    check_equal(shown[b["next"]].enabled, style == "WIZARD1",
                "Next enabled before agreeing (only WIZARD1 leaves it enabled)")
    shot = m.screenshot("information-screen", wizard)
    check_inside(wizard, shown, "information screen")
    check_painted(shot, wizard, shown, [b["cancel"], b["back"], b["next"]], "information screen")
    if style == "WIZARD1":
        # Next does nothing while "I do not agree" is chosen.
        m.driver.click("@frmWizard1", "@" + b["next"])
        time.sleep(1)
        check(controls(m, "frmWizard1")["txtInfoText"].visible, "Next went on without agreement")
    m.driver.click("@frmWizard1", "@InfoAgree")
    check(controls(m, "frmWizard1")[b["next"]].enabled, "Next enabled after agreeing")
    m.driver.click("@frmWizard1", "@" + b["next"])

    # The new folder is created only after the question.
    question = wait_named(m, "CreateDir", run)
    check(not m.exists(TARGET), "the folder exists before the question is answered")
    m.screenshot("create-folder", question)
    m.driver.click("@CreateDir", "@Command1")

    wait_control(m, "frmWizard1", b["finish"], run)
    shown = controls(m, "frmWizard1")
    m.screenshot("finish-screen", wizard)
    check_inside(wizard, shown, "finish screen")
    check(shown["chkFinish"].visible and shown["chkReadme"].visible, "both offers are shown")
    check_equal(shown["chkFinish"].checked, "0", "the program offer marked <UNCHECKED>")
    check_equal(shown["chkReadme"].checked, "1", "the README offer")
    check(not shown[b["cancel"]].visible, "Cancel is hidden on the finish screen")
    m.driver.click("@frmWizard1", "@chkReadme")
    m.driver.click("@frmWizard1", "@" + b["finish"])
    check_equal(run.exit_code(), 0, "exit code after OK")

    check_equal(m.read_bytes(TARGET + "\\app.exe"), b"MZ wizard app", "installed program")
    check_equal(m.read_bytes(TARGET + "\\readme.txt"), b"read me", "installed README")
    log = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    check("**PROGRAM INSTALLATION COMPLETE!**" in log,
          f"the log does not tell of a complete install:\n{log[-600:]}")
    if (style, language) == ("WIZARD1", "ENGLISH"):
        # The native install through the flow alone writes this same log.
        check_equal(masked(log), golden("wizard_install.log"), "the log against the golden log")
    # Neither offer was ticked when OK was clicked: nothing was started.
    names = [w.text for w in m.driver.windows()]
    check(not any("notepad" in n.lower() or "readme" in n.lower() for n in names),
          f"a window was opened after OK: {names}")


for _style, _language, _dpi in WIZARD_CASES:
    add(f"wizard/install/{_style.lower()}-{_language.lower()}-{_dpi}dpi",
        partial(wizard_install, _style, _language, _dpi))


@scenario("wizard/cancel-during-install-rolls-back")
def cancel_rolls_back(m):
    distribution(m, "WIZARD2", "ENGLISH", extra_files=400)
    before = tree(m)
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    target = controls(m, "frmWizard1")["lblInstallPath"].text
    m.driver.click("@frmWizard1", "@cmdGoNext")
    wait_control(m, "frmWizard1", "txtInfoText", run, 30)
    m.driver.click("@frmWizard1", "@InfoAgree")
    m.driver.click("@frmWizard1", "@cmdGoNext")
    # Wait until files arrive (answering the folder question if it comes),
    # then close the window as a user would.
    deadline = time.monotonic() + 60
    while not m.exists(target + "\\bulk\\file0005.bin"):
        check(time.monotonic() < deadline, "the install did not start copying")
        check(run.bg.running(), "setup.exe ended before files were copied")
        if any(w.name == "CreateDir" for w in m.driver.windows()):
            m.driver.click("@CreateDir", "@Command1")
        time.sleep(0.05)
    m.screenshot("installing", wizard)
    m.driver.close("@frmWizard1")
    notice = wait_named(m, "Notice1", run, 60)
    _, found = m.driver.list("@Notice1")
    texts = " ".join(c.text for c in found)
    check("You have cancelled the installation." in texts, f"notice after the cancel: {texts!r}")
    m.screenshot("cancelled", notice)
    m.driver.click("@Notice1", "OK")
    check_equal(run.exit_code(), 1602, "exit code after the cancel")
    after = tree(m)
    check_equal(sorted(after - before), [], "files left behind by the roll-back")
    check_equal(sorted(before - after), [], "files lost by the roll-back")


@scenario("wizard/installing-shows-animation-and-activity-bar")
def installing_with_animation(m):
    """With the animation support program beside the setup, the installing
    state plays the animation above the activity bar, and a short install
    keeps that state on screen for its minimum time."""
    distribution(m, "WIZARD3", "ENGLISH")
    dat = m.read_bytes(DIST + "\\NYXset.dat").decode("cp1252")
    m.write_bytes(DIST + "\\NYXset.dat",
                  dat.replace("<GUI>\r\n", "<GUI>\r\nSHOWANIMATION:1\r\n").encode("cp1252"))
    m.copy_in(m.built("nyxanimsupport.exe"), DIST + "\\NYXAnimSupport.exe")
    run = m.start(SETUP, cwd_win=DIST)
    wizard = wait_named(m, "frmWizard1", run)
    m.driver.click("@frmWizard1", "@cmdGoNext2")
    wait_control(m, "frmWizard1", "txtInfoText", run, 30)
    m.driver.click("@frmWizard1", "@InfoAgree")
    m.driver.click("@frmWizard1", "@cmdGoNext2")
    # The state lasts a few seconds: what it shows is read from the one
    # listing that found the animation, not from a later one.
    shown = wait_controls(m, "frmWizard1", "Gif89a1", run, 30)
    busy = shown["Gif89a1"]
    check(shown["picProgress(0)"].visible, "the activity bar is shown while installing")
    check(busy.rect.bottom <= shown["picProgress(0)"].rect.top or
          busy.rect.top >= shown["picProgress(0)"].rect.bottom,
          f"the animation {busy.rect} overlaps the activity bar {shown['picProgress(0)'].rect}")
    m.screenshot("installing", wizard)
    wait_control(m, "frmWizard1", "cmdFinish2", run, 60)
    check(not controls(m, "frmWizard1")["Gif89a1"].visible, "the animation stops at the end")
    m.driver.click("@frmWizard1", "@cmdFinish2")
    check_equal(run.exit_code(), 0, "exit code after OK")
