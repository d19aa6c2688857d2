"""The settings the start-up reads: the language of the notices, the message
on start-up, and the fatal definition errors shown in an "Error" box."""
from functools import partial

from lib.checks import check, check_equal
from lib.registry import add, scenario

from .definition_loading import SETUP, DIST, answer_notice, place_setup, embed_definition

MISSING_NAME = ("NYXset.dat error: You are missing the required NAME statement in the "
                "<PROGRAMINFO> section.")


def definition(gui, prerequisites=()):
    lines = ["<PROGRAMINFO>", "NAME:Lingo App", "VERSION:1.0", "</PROGRAMINFO>"]
    if prerequisites:
        lines += ["<PREREQUISITES>", *prerequisites, "</PREREQUISITES>"]
    # GUITYPE:NONE names no window: after the main window's load the run ends.
    return lines + ["<GUI>", "GUITYPE:NONE", *gui, "</GUI>",
                    "<INSTALL>", "readme.txt<TO><PROGRAMFOLDER>", "</INSTALL>"]


# The caption and the OK button of the notice in each language, as the
# message table has them.
LANGUAGE_CASES = [
    ("german", "GERMAN", "Hinweis", "OK"),
    ("french", "FRENCH", "Avis", "OK"),
    ("russian", "RUSSIAN", "Уведомление", "ОК"),
]


def message_on_startup(language, caption, ok, m):
    place_setup(m)
    text = "Diese Nachricht kommt vor allem anderen."
    embed_definition(m, definition([f"USELANGUAGE:{language}", f"MSGONSTARTUP:{text}"]))
    run = m.start(SETUP, cwd_win=DIST)
    window = m.driver.wait_window(caption)
    _, controls = m.driver.list(caption)
    m.screenshot("notice", window)
    shown = [c for c in controls if c.visible]
    check([c for c in shown if c.text == text], f"no control reads {text!r}: "
                                                 f"{[c.text for c in shown]}")
    buttons = [c.plain_text for c in shown if c.cls == "Button"]
    check_equal(buttons, [ok], "buttons of the notice")
    m.driver.click(caption, ok)
    m.driver.wait_gone(caption)
    # No main window follows (GUITYPE:NONE): the run ends by itself, having
    # installed nothing.
    check_equal(run.exit_code(), 1603, "exit code of setup.exe")


for _name, _language, _caption, _ok in LANGUAGE_CASES:
    add(f"settings/message-on-startup-{_name}",
        partial(message_on_startup, _language, _caption, _ok))


ERROR_CASES = [
    ("hd-without-unit", "HD:500", "HD: setting must specify B,K,M, or G (for bytes, kilobytes, "
                                  "megabytes, gigabytes) after number"),
    ("videores-without-x", "VIDEORES:1024*768",
     "VIDEORES: setting must be in format like 800x600, etc."),
]


def error_box(line, text, m):
    place_setup(m)
    embed_definition(m, definition([], [line]))
    run = m.start(SETUP, cwd_win=DIST)
    window = m.driver.wait_window("Error")
    _, controls = m.driver.list("Error")
    m.screenshot("error", window)
    texts = [c.text for c in controls if c.visible]
    check(text in texts, f"the error box does not read {text!r}: {texts}")
    m.driver.click("Error", "OK")
    m.driver.wait_gone("Error")
    check_equal(run.exit_code(), 1603, "exit code of setup.exe after the error")


for _name, _line, _text in ERROR_CASES:
    add(f"settings/error-box-{_name}", partial(error_box, _line, _text))


@scenario("settings/missing-name-notice")
def missing_name(m):
    place_setup(m)
    lines = definition([])
    lines.remove("NAME:Lingo App")
    embed_definition(m, lines)
    # The early pass accepts it; the full pass, when the main window loads,
    # ends the run with its notice.
    answer_notice(m, m.start(SETUP, cwd_win=DIST), MISSING_NAME)
