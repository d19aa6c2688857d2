"""Registry statements and a file type association, installed for real by the
x64 setup.exe: statements of all four kinds on HKEY_LOCAL_MACHINE and
HKEY_CURRENT_USER, an expandable text, a DWORD, conditions, a statement into
a missing key and a DWORD that is no number. One install runs in the 32-bit
view (what a 32-bit setup sees), one with INSTALLAS64BIT: in the 64-bit
view; the registry is read back in both views with reg.exe.

The undo records of the statements live in the run state until the uninstall
data is written; the native tests check them.
"""
import re

from lib import setup_windows
from lib.checks import Failure, check, check_equal
from lib.registry import scenario

DIST = "C:\\dist"
TARGET = "C:\\Program Files\\NYX Reg App"
LOG_NAME = "Install Log-NYXRegApp.txt"
LM = "HKEY_LOCAL_MACHINE\\SOFTWARE\\NYX Reg Test"
CU = "HKEY_CURRENT_USER\\Software\\NYX Reg Test"

REGISTRY = [
    f"DELETEVALUE:{CU}\\Pre<VALUE>Gone",
    f"DELETEKEY:{LM}\\Old",
    f"CREATEKEY:{LM}\\Made\\Deeper",
    f"CREATEKEY:{CU}\\Made",
    f"SETKEYVALUE:{LM}\\Made<VALUE>Path<TO><PROGRAMFOLDER>\\app.exe",
    f"SETKEYVALUE:{LM}\\Made<VALUE>Expand<TO>%ProgramFiles%\\NYX",
    f"SETKEYVALUE:{LM}\\Made<VALUE>Percent<TO>50% off",
    f"SETKEYVALUE:{LM}\\Made<VALUE>Count<TO>&H2A<TYPE>DWORD",
    f"SETKEYVALUE:{LM}\\Made<VALUE>Bad<TO>lots<TYPE>DWORD",
    f"SETKEYVALUE:{CU}\\Made<VALUE>(Default)<TO>user default",
    f"SETKEYVALUE:{CU}\\Pre<VALUE>Kept<TO>new<IF><NOTEXIST>",
    f"SETKEYVALUE:{CU}\\Pre<VALUE>Version<TO>2.0<IF>1.",
    f"SETKEYVALUE:{CU}\\Nowhere<VALUE>V<TO>x",
]

# The log between the registry frame lines, without the date and time.
EXPECTED_LOG = [
    " - BEGIN Processing Registry",
    None,  # the view line
    " - BEGIN Processing Registry DeleteValue Statements",
    f" - DELETEVALUE:{CU}\\Pre<VALUE>Gone", " - Success",
    " - END Processing Registry DeleteValue Statements",
    " - BEGIN Processing Registry DeleteKey Statements",
    f" - DELETEKEY:{LM}\\Old", " - Success",
    " - END Processing Registry DeleteKey Statements",
    " - BEGIN Processing Registry CreateKey Statements",
    f" - CREATEKEY:{LM}\\Made\\Deeper", " - Success",
    f" - CREATEKEY:{CU}\\Made", " - Success",
    " - CREATEKEY:HKEY_CLASSES_ROOT\\.nyxt", " - Success",
    " - CREATEKEY:HKEY_CLASSES_ROOT\\filenyxt\\shell\\open\\command", " - Success",
    " - CREATEKEY:HKEY_CLASSES_ROOT\\filenyxt\\DefaultIcon", " - Success",
    " - END Processing Registry CreateKey Statements",
    " - BEGIN Processing Registry SetKeyValue Statements",
    f" - {REGISTRY[4]}", " - Success",
    f" - {REGISTRY[5]}", " - Success",
    f" - {REGISTRY[6]}", " - Success",
    f" - {REGISTRY[7]}", " - Success",
    f" - {REGISTRY[8]}", " - Failed",   # no number
    f" - {REGISTRY[9]}", " - Success",
    f" - {REGISTRY[10]}", " - Failed",  # the value exists
    f" - {REGISTRY[11]}", " - Success",
    f" - {REGISTRY[12]}", " - Failed",  # no such key
    # The file type's statements show their lines as formed before the
    # program folder was put in, like the section's own lines.
    " - HKEY_CLASSES_ROOT\\.nyxt<VALUE><TO>filenyxt", " - Success",
    " - HKEY_CLASSES_ROOT\\filenyxt\\shell\\open\\command<VALUE><TO>"
    "\"<PROGRAMFOLDER>\\app.exe\" \"%1\"", " - Success",
    " - HKEY_CLASSES_ROOT\\filenyxt\\DefaultIcon<VALUE><TO><PROGRAMFOLDER>\\app.exe", " - Success",
    " - END Processing Registry SetKeyValue Statements",
    " - END Processing Registry",
]


def prepare(m, sixty_four):
    view = 64 if sixty_four else 32
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    m.write_bytes(DIST + "\\app.exe", b"MZ app")
    program_info = ["<PROGRAMINFO>", "NAME:NYX Reg App", "VERSION:1.0", "UNINSTALLSUPPORT:1",
                    "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:NYX Reg App"]
    if sixty_four:
        program_info.append("INSTALLAS64BIT:1")
    m.write_lines(DIST + "\\NYXset.dat", [
        *program_info, "</PROGRAMINFO>", "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "FILETYPEASSOCIATE:nyxt<WITH><PROGRAMFOLDER>\\app.exe",
        "</MISCELLANEOUS>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "</INSTALL>",
        "<REGISTRY>", *REGISTRY, "</REGISTRY>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")
    # What was there before: a value to delete, values that conditions test,
    # a key to delete in the view the statements use.
    for name, data in (("Gone", "old"), ("Kept", "old"), ("Version", "1.5")):
        m.must("reg", "add", CU.replace("HKEY_CURRENT_USER", "HKCU") + "\\Pre", "/v", name,
               "/d", data, "/f")
    m.reg_add(LM.replace("HKEY_LOCAL_MACHINE", "HKLM") + "\\Old", view)


def query(m, key, name, view):
    """(type, data) of a value as reg.exe prints it in a view; None when missing.
    An empty name asks for the default value."""
    args = ["/ve"] if name == "" else ["/v", name]
    result = m.wine("reg", "query", key, *args, f"/reg:{view}")
    if result.returncode != 0:
        return None
    for line in result.stdout.splitlines():
        parts = line.split(None, 2) if name else re.split(r"\s{2,}|\t", line.strip(), 2)
        if len(parts) == 3 and parts[1].startswith("REG_") and \
                (parts[0] == name or (not name and parts[0].startswith("("))):
            return parts[1], parts[2].strip()
    return None


def key_exists(m, key, view):
    return m.wine("reg", "query", key, f"/reg:{view}").returncode == 0


def registry_log(log):
    lines = [l[l.index(" - "):] if " - " in l else l for l in log.split("\r\n")]
    try:
        start = lines.index(" - BEGIN Processing Registry")
        end = lines.index(" - END Processing Registry", start)
    except ValueError:
        raise Failure("the log has no registry frame lines")
    return lines[start:end + 1]


def install_and_check(m, sixty_four):
    view, other = (64, 32) if sixty_four else (32, 64)
    prepare(m, sixty_four)
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    check_equal(setup_windows.install_now(m, run, window.text), "installed", "end of the install")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of setup.exe")

    log = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    expected = list(EXPECTED_LOG)
    expected[1] = f" - Processing Registry as {view}-Bit"
    check_equal(registry_log(log), expected, "the registry part of the log")

    made = LM + "\\Made"
    check_equal(query(m, made, "Path", view), ("REG_SZ", TARGET + "\\app.exe"), "Path")
    check_equal(query(m, made, "Expand", view), ("REG_EXPAND_SZ", "%ProgramFiles%\\NYX"),
                "two percent signs: expandable")
    check_equal(query(m, made, "Percent", view), ("REG_SZ", "50% off"), "one percent sign")
    check_equal(query(m, made, "Count", view), ("REG_DWORD", "0x2a"), "the DWORD")
    check_equal(query(m, made, "Bad", view), None, "a DWORD that is no number is not written")
    check(key_exists(m, made + "\\Deeper", view), "CREATEKEY made the deeper key")
    check(not key_exists(m, LM + "\\Old", view), "DELETEKEY left the key")
    # The machine's keys are in the statements' view only.
    check(not key_exists(m, made, other), f"the statements' key appeared in the {other}-bit view")
    # HKEY_CURRENT_USER\Software is one key in both views.
    for v in (32, 64):
        check_equal(query(m, CU + "\\Made", "", v), ("REG_SZ", "user default"),
                    f"default value ({v}-bit view)")
        check_equal(query(m, CU + "\\Pre", "Gone", v), None, f"deleted value ({v}-bit view)")
        check_equal(query(m, CU + "\\Pre", "Kept", v), ("REG_SZ", "old"),
                    f"<NOTEXIST> kept the value ({v}-bit view)")
        check_equal(query(m, CU + "\\Pre", "Version", v), ("REG_SZ", "2.0"),
                    f"a met condition wrote ({v}-bit view)")
    check(not key_exists(m, CU + "\\Nowhere", view), "SETKEYVALUE made a key")
    # The file type in the classes root of the view.
    check_equal(query(m, "HKEY_CLASSES_ROOT\\.nyxt", "", view), ("REG_SZ", "filenyxt"),
                "the extension's class")
    check_equal(query(m, "HKEY_CLASSES_ROOT\\filenyxt\\shell\\open\\command", "", view),
                ("REG_SZ", f"\"{TARGET}\\app.exe\" \"%1\""), "the open command")
    check_equal(query(m, "HKEY_CLASSES_ROOT\\filenyxt\\DefaultIcon", "", view),
                ("REG_SZ", TARGET + "\\app.exe"), "the icon")
    check(not key_exists(m, "HKEY_CLASSES_ROOT\\.nyxt", other),
          f"the file type appeared in the {other}-bit view")


@scenario("registry/statements-in-the-32-bit-view")
def statements_32(m):
    install_and_check(m, sixty_four=False)


@scenario("registry/statements-in-the-64-bit-view")
def statements_64(m):
    install_and_check(m, sixty_four=True)
