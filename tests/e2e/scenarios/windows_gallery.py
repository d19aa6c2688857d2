"""Windows of the setup that no definition reaches yet, and every kind of
control, shown by the real window host through nyxgallery.exe (see
tests/e2e/tools/nyxgallery.cpp): the completion window with its offers and
its restart, a gallery of option buttons, frame, pictures, progress bar,
combo and list box, a page of drawn buttons, link, editable text, progress
text, animation and pictures from pixels, and the wizard's pictures; the
last two at 96 and 144 dots per inch, with the real pointer and keyboard of
the X display (xdotool)."""
import os
import subprocess
from functools import partial

from lib import proc
from lib.checks import Failure, check, check_equal, check_near
from lib.registry import add, scenario

TOOLS = "C:\\tools"
GALLERY = TOOLS + "\\nyxgallery.exe"
ACTIONS = TOOLS + "\\nyxgallery-actions.txt"
PICTURE = TOOLS + "\\picture.png"
BUSY_GIF = TOOLS + "\\busy.gif"
TWIPS_PER_INCH = 1440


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
    check_equal(run.exit_code(), 3010, "exit code after OK (a success that needs the restart)")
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


# ---- drawn controls and pictures ----------------------------------------------

def busy_gif():
    """An animated GIF of eight frames: a dark block running along a row."""
    frames = []
    for i in range(8):
        draw = []
        for b in range(8):
            x = 8 + b * 28
            colour = "#1c62c4" if b == i else "#7fb0ea" if abs(b - i) == 1 else "#d3e3f7"
            draw += ["-fill", colour, "-draw", f"roundrectangle {x},4 {x + 20},20 4,4"]
        frames += ["(", "-size", "240x24", "xc:white", *draw, ")"]
    return subprocess.run(["convert", "-delay", "12", "-loop", "0", *frames, "gif:-"],
                          capture_output=True, check=True).stdout


def wait_for_action(m, line, timeout_s=10):
    if not proc.wait_until(lambda: line in actions(m), timeout_s):
        raise Failure(f"no {line!r} among the recorded events {actions(m)}")


def xdotool(m, *args):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                            env=dict(os.environ, DISPLAY=m.display), timeout=20)
    check(result.returncode == 0, f"xdotool {args}: {result.stderr.strip()}")


def screen_point(window, control):
    """The centre of a control on the screen: the window's client area lies
    inside its frame (equal on the left, right and bottom) and caption."""
    border = (window.rect.width - window.client_width) // 2
    caption = window.rect.height - window.client_height - border
    return (window.rect.left + border + int(control.rect.centre_x),
            window.rect.top + caption + int(control.rect.centre_y))


def control_named(controls, text):
    found = [c for c in controls if c.plain_text == text]
    check(found, f"no control {text!r} in {[c.text for c in controls]}")
    return found[0]


def pixels(twips, dpi):
    return round(twips * dpi / TWIPS_PER_INCH)


def control_features(dpi, m, themed=True):
    if dpi != 96:
        m.set_dpi(dpi)
    if not themed:
        # Windows without its visual style: the host draws classic buttons and bars.
        m.must("reg", "add", r"HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager",
               "/v", "ThemeActive", "/d", "0", "/f")
    look = f"{dpi}dpi" + ("" if themed else "-classic")
    m.write_bytes(BUSY_GIF, busy_gif())
    run = start_gallery(m, f"features {BUSY_GIF}")
    caption = "Control features"
    m.driver.wait_window(caption)
    window, controls = m.driver.list(caption)
    # Everything scales with the screen's resolution.
    close = control_named(controls, "Close")
    check_near(close.rect.width, pixels(1680, dpi), 1, "width of Close")
    check_near(close.rect.left, pixels(7935, dpi), 1, "left of Close")
    m.screenshot(f"features-{look}", window)
    wait_for_action(m, "activate")

    # The user's typing raises a change; the program's own text does not.
    m.driver.type(caption, "Gallery", "Hello")
    wait_for_action(m, "change txtName Hello")
    check_equal(m.driver.read(caption, "#111"), "Typed: Hello", "label fed by typing")
    m.driver.click(caption, "Reset")
    wait_for_action(m, "click cmdReset")
    check_equal(m.driver.read(caption, "#110"), "reset", "text set by the program")
    check("change txtName reset" not in actions(m), f"a change was raised: {actions(m)}")

    m.driver.click(caption, "Change")
    wait_for_action(m, "click lblLink")
    m.driver.click(caption, "OK")
    wait_for_action(m, "click cmdAbove")

    # The real pointer over a drawn button makes it hot; the form sees keys first.
    x, y = screen_point(window, control_named(controls, "Back"))
    xdotool(m, "mousemove", x, y)
    wait_for_action(m, "hover cmdLeft")
    m.screenshot(f"features-{look}-hover", window)
    x, y = screen_point(window, control_named(controls, "Typed: Gallery"))
    xdotool(m, "mousemove", x, y)
    wait_for_action(m, "hover lblEcho")
    xdotool(m, "key", "alt+F12")
    wait_for_action(m, "key 123 alt")

    m.driver.click(caption, "Stop")
    wait_for_action(m, "click cmdPlay")
    # Esc takes the close box's way.
    xdotool(m, "key", "Escape")
    wait_for_action(m, "close request")
    check_equal(run.exit_code(), 0, "exit code after Esc")


def wizard_pictures(dpi, style, m):
    if dpi != 96:
        m.set_dpi(dpi)
    run = start_gallery(m, f"wizard {style}")
    caption = "Wizard pictures (photo)" if style == "photo" else "Wizard pictures"
    m.driver.wait_window(caption)
    window, controls = m.driver.list(caption)
    m.screenshot(f"wizard-{style}-{dpi}dpi", window)
    x, y = screen_point(window, control_named(controls, "Cancel"))
    xdotool(m, "mousemove", x, y)
    wait_for_action(m, "hover cmdGoEnd2")
    x, y = screen_point(window, control_named(controls, "Change"))
    xdotool(m, "mousemove", x, y)
    wait_for_action(m, "hover lblChangeSelFolder")
    m.screenshot(f"wizard-{style}-{dpi}dpi-hover", window)
    # The pictures as loaded (natural size) read back in the screen's format:
    # 32 bits under Xvfb, rows of whole pixels; the small one's corner is white.
    left = "160x313" if style == "modern" else "200x373"
    width = int(left.split("x")[0])
    check(f"bits imgLeft {left} 32 bits {width * 4} per row, first "
          in " ".join(actions(m)), f"left picture bits: {actions(m)}")
    check("bits imgSmall 55x55 32 bits 220 per row, first 255,255,255" in actions(m),
          f"small picture bits: {actions(m)}")
    # The keyboard: the focus starts on Next; Tab moves it to Cancel, and
    # Enter presses the button that has the focus.
    xdotool(m, "key", "Tab")
    xdotool(m, "key", "Return")
    wait_for_action(m, "click cmdGoEnd2")
    check("click cmdGoNext2" not in actions(m), f"Next was pressed: {actions(m)}")
    check_equal(run.exit_code(), 0, "exit code after Cancel")


add("windows/control-features/96dpi-classic", partial(control_features, 96, themed=False))
for _dpi in (96, 144):
    add(f"windows/control-features/{_dpi}dpi", partial(control_features, _dpi))
    for _style in ("modern", "photo"):
        add(f"windows/wizard-pictures/{_style}/{_dpi}dpi", partial(wizard_pictures, _dpi, _style))
