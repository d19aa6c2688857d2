"""The small windows of the setup as the real program draws them: the
splash with its fade."""
import shutil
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


def pixels(pngs, x, y):
    """The colour at (x, y) of each picture, in one run of convert."""
    if not pngs:
        return []
    out = subprocess.run(["convert", *map(str, pngs), "-format",
                          f"%[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],"
                          f"%[fx:int(255*p{{{x},{y}}}.b)]\n", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return [tuple(int(v) for v in line.split(",")) for line in out.split()]


def fading(colour):
    """A colour on the way from the start colour to the end colour, neither
    of the two."""
    return colour not in (START_COLOUR, END_COLOUR) and all(
        min(a, b) <= c <= max(a, b) for a, b, c in zip(START_COLOUR, END_COLOUR, colour))


@scenario("windows/splash-fade")
def splash_fade(m):
    place_setup(m)
    embed_definition(m, definition(["SHOWWELCOME:1", "WELCOMEVERSION:1"]))
    # The fade takes about a second and the splash goes 1.5 s after it;
    # finding the splash through the driver can take as long on a busy
    # machine, so the screen is recorded from the start and looked at after.
    recording = m.record_screen("splash-frames")
    try:
        run = m.start(SETUP, cwd_win=DIST)
        splash = wait_splash(m)
        # Timer2 hands over 1.5 s after the fade; GUITYPE:NONE names no main
        # window, so the run ends.
        deadline = time.monotonic() + 10
        while any(w.cls == FORM_CLASS for w in m.driver.windows()):
            check(time.monotonic() < deadline, "the splash stays after its hand-off")
            time.sleep(0.1)
    finally:
        frames = recording.stop()
    # 6375 x 2655 twips at 96 dots per inch.
    check(abs(splash.rect.width - 425) <= 2 and abs(splash.rect.height - 177) <= 2,
          f"splash size {splash.rect}")
    # A spot of background inside the frame, away from the text.
    colours = pixels(frames, splash.rect.left + 12, splash.rect.top + 12)
    seen = [c for i, c in enumerate(colours) if i == 0 or c != colours[i - 1]]
    m.log(f"splash spot in {len(frames)} pictures of the screen: {seen}\n")
    mid = next((i for i, c in enumerate(colours) if fading(c)), None)
    check(mid is not None, f"the splash was not seen fading in {len(frames)} pictures of the "
                           f"screen; the colours there, in order: {seen}")
    end = next((i for i in range(mid, len(colours)) if colours[i] == END_COLOUR), None)
    check(end is not None, f"background after the fade: {END_COLOUR} not seen after "
                           f"{colours[mid]}; the colours there, in order: {seen}")
    m.keep_frame(frames[mid], "splash-mid-fade", splash)
    m.keep_frame(frames[end], "splash-faded", splash)
    check_equal(run.exit_code(), 1603, "exit code of setup.exe (no window, nothing installed)")
    shutil.rmtree(frames[0].parent, ignore_errors=True)
