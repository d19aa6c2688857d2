"""Windows of the setup that no definition reaches yet, and every kind of
control, shown by the real window host through nyxgallery.exe (see
tests/e2e/tools/nyxgallery.cpp): the completion window with its offers and
its restart, and a gallery of option buttons, frame, pictures, progress bar,
combo and list box."""
import subprocess

from lib.checks import check, check_equal
from lib.registry import scenario

TOOLS = "C:\\tools"
GALLERY = TOOLS + "\\nyxgallery.exe"
ACTIONS = TOOLS + "\\nyxgallery-actions.txt"
PICTURE = TOOLS + "\\picture.png"


def start_gallery(m, args):
    m.copy_in(m.built("nyxgallery.exe"), GALLERY)
    return m.start(GALLERY, args, cwd_win=TOOLS)


def actions(m):
    return m.read_bytes(ACTIONS).decode().splitlines() if m.exists(ACTIONS) else []


@scenario("windows/completion/offers")
def completion_offers(m):
    run = start_gallery(m, "success 100 C:\\app\\app.exe C:\\app\\readme.txt 0")
    caption = "Install Successful"
    window = m.driver.wait_window(caption)
    # The design's inside is 5895 x 3240 twips: 393 x 216 pixels at 96 dpi.
    _, controls = m.driver.list(caption)
    texts = [c.text for c in controls]
    for text in ("Open the Gallery App program when you click OK",
                 "Open the README file when you click OK", "OK"):
        check(text in texts, f"{text!r} missing from {texts}")
    m.screenshot("completion-offers", window)
    m.driver.click(caption, "Open the README file when you click OK")
    m.driver.click(caption, "OK")
    check_equal(run.exit_code(), 0, "exit code after OK")
    check_equal(actions(m), ["program"], "finishing actions")


@scenario("windows/completion/restart")
def completion_restart(m):
    run = start_gallery(m, "success 100 C:\\app\\app.exe - 1")
    caption = "Install Successful"
    window = m.driver.wait_window(caption)
    _, controls = m.driver.list(caption)
    shown = [c.text for c in controls if c.visible]
    check("Do not restart now - I will restart later" in shown, f"no restart box in {shown}")
    check("Open the Gallery App program when you click OK" not in shown,
          f"the program is offered despite the restart: {shown}")
    m.screenshot("completion-restart", window)
    m.driver.click(caption, "OK")
    check_equal(run.exit_code(), 0, "exit code after OK")
    check_equal(actions(m), ["restart"], "finishing actions")


@scenario("windows/control-gallery")
def control_gallery(m):
    png = subprocess.run(["convert", "-size", "320x180", "gradient:orange-navy", "-fill",
                          "white", "-draw", "circle 160,90 160,30", "png:-"],
                         capture_output=True, check=True).stdout
    m.write_bytes(PICTURE, png)
    run = start_gallery(m, f"controls {PICTURE}")
    caption = "Control gallery"
    window = m.driver.wait_window(caption)
    m.screenshot("control-gallery", window)
    m.driver.click(caption, "Minimal")
    check_equal(m.driver.read(caption, "#109").strip(), "Language 1, folder 2",
                "label fed by the lists")
    m.driver.click(caption, "OK")
    check_equal(run.exit_code(), 0, "exit code after OK")
    check_equal(actions(m), ["option optMinimal"], "events")
