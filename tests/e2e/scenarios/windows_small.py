"""The small windows of the setup as the real program draws them: the
splash with its fade."""
import subprocess
import time

from lib.checks import Failure, check, check_equal
from lib.registry import scenario

from .definition_loading import SETUP, DIST, place_setup, embed_definition
from .settings_and_languages import definition

FORM_CLASS = "NyxSetupForm"
START_COLOUR = (231, 228, 215)
END_COLOUR = (96, 158, 237)


def wait_splash(m, timeout_s=15):
    """The splash has no caption: find it by its window class."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        for w in m.driver.windows():
            if w.cls == FORM_CLASS and w.text == "":
                return w
        time.sleep(0.05)
    raise Failure("no splash window appeared")


def pixel(png, x, y):
    out = subprocess.run(["convert", str(png), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]",
                          "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.strip().split(","))


@scenario("windows/splash-fade")
def splash_fade(m):
    place_setup(m)
    embed_definition(m, definition(["SHOWWELCOME:1", "WELCOMEVERSION:1"]))
    run = m.start(SETUP, cwd_win=DIST)
    splash = wait_splash(m)
    # 6375 x 2655 twips at 96 dots per inch.
    check(abs(splash.rect.width - 425) <= 2 and abs(splash.rect.height - 177) <= 2,
          f"splash size {splash.rect}")
    mid = m.screenshot("splash-mid-fade", splash)
    time.sleep(1.0)
    end = m.screenshot("splash-faded", splash)
    # A spot of background inside the frame, away from the text.
    spot = (12, 12)
    mid_colour = pixel(mid.with_name(mid.stem + "-window.png"), *spot)
    end_colour = pixel(end.with_name(end.stem + "-window.png"), *spot)
    check(mid_colour != START_COLOUR and mid_colour != END_COLOUR,
          f"the splash is not fading half a second in: {mid_colour}")
    check_equal(end_colour, END_COLOUR, "background after the fade")
    # Timer2 hands over 1.5 s after the fade; GUITYPE:NONE names no main
    # window, so the run ends.
    deadline = time.monotonic() + 10
    while any(w.cls == FORM_CLASS for w in m.driver.windows()):
        check(time.monotonic() < deadline, "the splash stays after its hand-off")
        time.sleep(0.1)
    check_equal(run.exit_code(), 0, "exit code of setup.exe")
