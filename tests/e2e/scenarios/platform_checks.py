"""The real Win32 platform of the x64 build under Wine, through nyxprobe.exe:
file versions against an independent reader of PE files, the 32-bit
program's view of the system folder (redirection), renames at the next
start of Windows, calls into a self-registering DLL, registry views,
programs, folders and files.

nyxprobe runs its steps in order in one process and prints one line per
step: the step, its arguments and the answer, separated by tabs (see
tests/e2e/tools/nyxprobe.cpp).
"""
import re
import shutil
import time
from dataclasses import dataclass, field
from pathlib import PureWindowsPath

from lib.checks import Failure, check, check_equal, check_near
from lib.registry import scenario
from lib.wine import stop_wineserver

TOOLS = "C:\\tools"
PROBE = TOOLS + "\\nyxprobe.exe"
SELFREG = TOOLS + "\\nyxselfreg.dll"
SYSTEM32 = "C:\\windows\\system32"
SYSWOW64 = "C:\\windows\\syswow64"
SELFREG_KEY = r"HKCU\Software\NYX Test\Self-Registering DLL"
SELFREG_VERSION = "2.0.0.0"
VERSION_BATCH = 100  # files per probe run; keeps the command line short


def install_tools(m):
    m.copy_in(m.built("nyxprobe.exe"), PROBE)
    m.copy_in(m.built("nyxselfreg.dll"), SELFREG)


def probe(m, *words):
    """Runs the probe; returns its lines split into fields."""
    result = m.must(PROBE, *words, timeout=120)
    return [line.split("\t") for line in result.stdout.splitlines() if line]


def answers(m, *words):
    """The answer of every step, in order (entry lines of listings left out)."""
    return [fields[-1] for fields in probe(m, *words) if fields[0] != "entry"]


def run_script(m, script, what):
    """Runs rows of (step words, expected answer) in one probe run and checks
    every answer; a failure shows all of them side by side."""
    words = [w for step, _ in script for w in step]
    got = answers(m, *words)
    check_equal([(" ".join(step), answer) for (step, _), answer in zip(script, got)],
                [(" ".join(step), expected) for step, expected in script], what)


def host_files(m, win_folder):
    folder = m.host_path(win_folder)
    return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []


def in_folder(win_path, folder):
    return win_path.lower().startswith(folder.lower() + "\\")


def swapped_system_folder(win_path):
    """The same path in the other system folder (system32 <-> syswow64)."""
    for a, b in ((SYSTEM32, SYSWOW64), (SYSWOW64, SYSTEM32)):
        if in_folder(win_path, a):
            return b + win_path[len(a):]
    return None


# ---- file versions ----------------------------------------------------------

def pe_versions(host_files_):
    """name -> "a.b.c.d" or "none", as python3-pefile reads the fixed file
    version of the version resource."""
    try:
        import pefile
    except ImportError:
        raise Failure("python3-pefile is missing (scripts/install-deps.sh installs it)")
    out = {}
    for path in host_files_:
        pe = pefile.PE(str(path), fast_load=True)
        pe.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
        fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
        if fixed:
            ms, ls = fixed[0].FileVersionMS, fixed[0].FileVersionLS
            out[path.name] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        else:
            out[path.name] = "none"
        pe.close()
    return out


def probe_versions(m, win_paths, redirection="off"):
    got = {}
    for i in range(0, len(win_paths), VERSION_BATCH):
        words = ["redirection", redirection]
        for path in win_paths[i:i + VERSION_BATCH]:
            words += ["version", path]
        for fields in probe(m, *words):
            if fields[0] == "version":
                got[fields[1]] = fields[2]
    return got


@scenario("platform/file-version/system-files-agree-with-pefile")
def versions_of_system_files(m):
    install_tools(m)
    folder = m.host_path(SYSTEM32)
    files = sorted(p for p in folder.iterdir()
                   if p.is_file() and p.suffix.lower() in (".dll", ".exe"))
    expected = pe_versions(files)
    with_version = [n for n, v in expected.items() if v != "none"]
    check(len(with_version) >= 20,
          f"only {len(with_version)} files of system32 have a version resource")
    check(len(with_version) < len(files), "no file of system32 lacks a version resource")
    # The 64-bit files themselves: with redirection on, system32 would mean
    # the (empty) 32-bit folder.
    got = probe_versions(m, [SYSTEM32 + "\\" + n for n in expected])
    wrong = {n: (v, got.get(SYSTEM32 + "\\" + n)) for n, v in expected.items()
             if got.get(SYSTEM32 + "\\" + n) != v}
    check(not wrong, f"{len(wrong)} of {len(expected)} files differ "
                     f"(name: (pefile, platform)): {dict(list(wrong.items())[:20])}")


@scenario("platform/file-version/own-files-and-non-versions")
def versions_of_other_files(m):
    install_tools(m)
    m.write_bytes("C:\\tools\\plain.txt", b"not a program\r\n")
    m.write_bytes("C:\\tools\\empty.dll", b"")
    selfreg = pe_versions([m.built("nyxselfreg.dll")])["nyxselfreg.dll"]
    check_equal(selfreg, SELFREG_VERSION, "pefile's reading of nyxselfreg.dll")
    cases = {
        SELFREG: SELFREG_VERSION,
        PROBE: "none",                       # a program without a version resource
        "C:\\tools\\plain.txt": "none",
        "C:\\tools\\empty.dll": "none",
        "C:\\tools\\missing.dll": "none",
        TOOLS: "none",                       # a folder
    }
    check_equal(probe_versions(m, list(cases)), cases, "versions the platform reads")


# ---- redirection --------------------------------------------------------------

@dataclass
class CopyCase:
    name: str
    target: str           # where the copy is asked to go
    lands: str            # where the file must appear
    before: list = field(default_factory=list)  # probe steps run first


COPY_CASES = [
    CopyCase("on-at-start", SYSTEM32 + "\\nyx-start.dll", SYSWOW64 + "\\nyx-start.dll"),
    CopyCase("switched-off", SYSTEM32 + "\\nyx-off.dll", SYSTEM32 + "\\nyx-off.dll",
             ["redirection", "off"]),
    CopyCase("switched-off-and-back", SYSTEM32 + "\\nyx-back.dll", SYSWOW64 + "\\nyx-back.dll",
             ["redirection", "off", "redirection", "on"]),
    CopyCase("other-case-and-slashes", "c:/WINDOWS/System32/nyx-slash.dll",
             SYSWOW64 + "\\nyx-slash.dll"),
    CopyCase("long-path-prefix", "\\\\?\\C:\\Windows\\System32\\nyx-long.dll",
             SYSWOW64 + "\\nyx-long.dll"),
    CopyCase("relative-to-current-folder", "system32\\nyx-relative.dll",
             SYSWOW64 + "\\nyx-relative.dll", ["current-folder", "C:\\windows"]),
    CopyCase("through-dot-dot", "C:\\windows\\temp\\..\\system32\\nyx-dots.dll",
             SYSWOW64 + "\\nyx-dots.dll"),
    # Folders that every program shares are not redirected.
    CopyCase("shared-subfolder", SYSTEM32 + "\\drivers\\etc\\nyx-etc.dll",
             SYSTEM32 + "\\drivers\\etc\\nyx-etc.dll"),
    # Only the folder itself, not a folder whose name begins alike.
    CopyCase("name-begins-alike", "C:\\windows\\system32-old\\nyx-alike.dll",
             "C:\\windows\\system32-old\\nyx-alike.dll",
             ["make-folder", "C:\\windows\\system32-old"]),
]


@scenario("platform/redirection/copy-into-system-folder")
def copy_into_system_folder(m):
    install_tools(m)
    check_equal(host_files(m, SYSWOW64), [], "syswow64 of a clean prefix")
    problems = []
    for case in COPY_CASES:
        got = answers(m, *case.before, "copy", SELFREG, case.target)[-1]
        other = swapped_system_folder(case.lands)
        if got != "0":
            problems.append(f"{case.name}: copy answered error {got}")
        elif not m.exists(case.lands):
            problems.append(f"{case.name}: {case.lands} missing")
        elif other and m.exists(other):
            problems.append(f"{case.name}: also in {other}")
    check(not problems, "copies to the system folder:\n  " + "\n  ".join(problems))
    # Nothing but the redirected copies appears in the 32-bit folder.
    check_equal(host_files(m, SYSWOW64),
                sorted(PureWindowsPath(c.lands).name
                       for c in COPY_CASES if in_folder(c.lands, SYSWOW64)),
                "files in syswow64 after the copies")


@scenario("platform/redirection/every-file-service")
def every_file_service_redirected(m):
    """With redirection on, each file service given a path in system32 acts in
    syswow64; with it off, the same paths reach system32."""
    install_tools(m)
    r = SYSTEM32 + "\\nyx-r"
    run_script(m, [
        (("make-folder", r), "0"),
        (("exists", r), "folder"),
        (("write", r + "\\a.txt", "abc"), "0"),
        (("append", r + "\\a.txt", "def"), "0"),
        (("read", r + "\\a.txt"), "abcdef"),
        (("size", r + "\\a.txt"), "6"),
        (("set-attributes", r + "\\a.txt", "2"), "0"),
        (("copy", SELFREG, r + "\\lib.dll"), "0"),
        (("version", r + "\\lib.dll"), SELFREG_VERSION),
        (("call-dll", r + "\\lib.dll", "DllRegisterServer", "20000"), "completed"),
        (("list", r + "\\*"), "2"),
        (("write", r + "\\pending.txt", "x"), "0"),
        (("move-at-restart", r + "\\pending.txt", "-"), "0"),
        (("redirection", "off"), "true"),
        (("exists", r), "none"),
        (("version", r + "\\lib.dll"), "none"),
        (("make-folder", r), "0"),
        (("redirection", "on"), "true"),
        (("exists", r + "\\a.txt"), "file"),
    ], "file services with redirection on")
    check(not m.exists(r + "\\a.txt"), "a.txt reached system32")
    check_equal(host_files(m, SYSWOW64 + "\\nyx-r"), ["a.txt", "lib.dll", "pending.txt"],
                "files in syswow64\\nyx-r")
    check_equal(m.read_bytes(SYSWOW64 + "\\nyx-r\\a.txt"), b"abcdef", "content of a.txt")
    check_equal(registered_path(m), SYSWOW64 + "\\nyx-r\\lib.dll",
                "the path the DLL registered itself under")
    lines = probe(m, "list", r + "\\*")
    attributes = {f[1]: int(f[2], 16) for f in lines if f[0] == "entry"}
    check_equal(attributes["a.txt"] & 0x17, 0x2, "attribute bits of a.txt (hidden)")

    run_script(m, [
        (("set-attributes", r + "\\a.txt", "80"), "0"),
        (("delete", r + "\\a.txt"), "0"),
        (("delete", r + "\\lib.dll"), "0"),
        (("delete", r + "\\pending.txt"), "0"),
        (("remove-folder", r), "0"),
        (("redirection", "off"), "true"),
        (("remove-folder", r), "0"),
    ], "removing with redirection on")
    check(not m.exists(SYSWOW64 + "\\nyx-r"), "syswow64\\nyx-r left behind")
    check(not m.exists(r), "system32\\nyx-r left behind")


# ---- renames at the next start -----------------------------------------------

PENDING = "C:\\pending"
RESTART_FILES = {"rename.txt": b"renamed", "replace.txt": b"new",
                 "replaced.txt": b"old", "delete.txt": b"gone"}


def pending_renames(m):
    """PendingFileRenameOperations of the prefix's system.reg as (from, to)
    pairs; the prefix's server must have ended."""
    text = (m.prefix / "system.reg").read_text(encoding="utf-8", errors="replace")
    found = re.search(r'^"PendingFileRenameOperations"=str\(7\):"((?:[^"\\]|\\.)*)"$', text,
                      re.MULTILINE)
    if not found:
        return []
    value = re.sub(r"\\(x[0-9a-fA-F]{1,4}|.)",
                   lambda e: chr(int(e.group(1)[1:], 16)) if e.group(1)[0] == "x"
                   else {"0": "\0", "n": "\n", "r": "\r", "t": "\t"}.get(e.group(1), e.group(1)),
                   found.group(1))
    names = value.split("\0")
    return [(names[i], names[i + 1]) for i in range(0, len(names) - 1, 2)]


@scenario("platform/move-at-restart/recorded-and-done-at-restart")
def move_at_restart(m):
    install_tools(m)
    for name, content in RESTART_FILES.items():
        m.write_bytes(PENDING + "\\" + name, content)
    m.write_bytes(SYSWOW64 + "\\nyx-pending.dll", b"32-bit")
    m.write_bytes(SYSTEM32 + "\\nyx-pending.dll", b"64-bit")
    run_script(m, [
        (("move-at-restart", PENDING + "\\rename.txt", PENDING + "\\renamed.txt"), "0"),
        (("move-at-restart", PENDING + "\\replace.txt", PENDING + "\\replaced.txt"), "0"),
        (("move-at-restart", PENDING + "\\delete.txt", "-"), "0"),
        # The 32-bit program's system folder: the file of syswow64 goes.
        (("move-at-restart", SYSTEM32 + "\\nyx-pending.dll", "-"), "0"),
    ], "recording renames")
    stop_wineserver(m.prefix, m.display, m.log)
    nt = "\\??\\"
    check_equal(pending_renames(m), [
        (nt + PENDING + "\\rename.txt", "!" + nt + PENDING + "\\renamed.txt"),
        (nt + PENDING + "\\replace.txt", "!" + nt + PENDING + "\\replaced.txt"),
        (nt + PENDING + "\\delete.txt", ""),
        (nt + SYSWOW64 + "\\nyx-pending.dll", ""),
    ], "PendingFileRenameOperations in system.reg")
    check_equal(host_files(m, PENDING), sorted(RESTART_FILES), "files before the restart")

    m.must("wineboot", "-r", timeout=120)
    stop_wineserver(m.prefix, m.display, m.log)
    check_equal(host_files(m, PENDING), ["renamed.txt", "replaced.txt"],
                "files after the restart")
    check_equal(m.read_bytes(PENDING + "\\renamed.txt"), b"renamed", "renamed.txt")
    check_equal(m.read_bytes(PENDING + "\\replaced.txt"), b"new", "replaced.txt")
    check(not m.exists(SYSWOW64 + "\\nyx-pending.dll"), "syswow64\\nyx-pending.dll still there")
    check_equal(m.read_bytes(SYSTEM32 + "\\nyx-pending.dll"), b"64-bit",
                "system32\\nyx-pending.dll (not to be touched)")
    check_equal(pending_renames(m), [], "renames left after the restart")


# ---- DLL entry points ---------------------------------------------------------

def registered_path(m):
    """The path nyxselfreg.dll wrote when registering; None when not there."""
    result = m.wine("reg", "query", SELFREG_KEY, "/v", "Registered")
    if result.returncode != 0:
        return None
    for line in result.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == "Registered" and parts[1] == "REG_SZ":
            return parts[2].strip()
    return None


@scenario("platform/dll-entry-points/self-registering-dll")
def dll_entry_points(m):
    install_tools(m)
    m.write_bytes("C:\\tools\\plain.dll", b"not a DLL")
    run_script(m, [
        (("call-dll", SELFREG, "DllMissing", "20000"), "no-entry-point"),
        (("call-dll", "C:\\tools\\absent.dll", "DllRegisterServer", "20000"), "not-loaded"),
        (("call-dll", "C:\\tools\\plain.dll", "DllRegisterServer", "20000"), "not-loaded"),
        # A real 64-bit DLL without the export, once the 32-bit view is off
        # (Wine's syswow64 holds no DLL to load).
        (("call-dll", SYSTEM32 + "\\version.dll", "DllRegisterServer", "20000"), "not-loaded"),
        (("redirection", "off"), "true"),
        (("call-dll", SYSTEM32 + "\\version.dll", "DllRegisterServer", "20000"),
         "no-entry-point"),
        (("call-dll", SELFREG, "WaitForever", "300"), "timed-out"),
    ], "calls that do not register")
    check_equal(registered_path(m), None, "registration before DllRegisterServer")

    run_script(m, [(("call-dll", SELFREG, "DllRegisterServer", "20000"), "completed")],
               "DllRegisterServer")
    check_equal(registered_path(m), SELFREG, "the path DllRegisterServer wrote")
    run_script(m, [(("call-dll", SELFREG, "DllUnregisterServer", "20000"), "completed")],
               "DllUnregisterServer")
    check_equal(registered_path(m), None, "registration after DllUnregisterServer")


# ---- registry, programs, folders and files -----------------------------------

def reg_value(m, key, name, view):
    result = m.must("reg", "query", key, "/v", name, f"/reg:{view}")
    for line in result.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0] == name:
            return parts[1], parts[2].strip()
    raise Failure(f"reg query {key} /v {name} /reg:{view}: no value\n{result.stdout}")


@scenario("platform/registry/values-in-each-view")
def registry_views(m):
    install_tools(m)
    key = "SOFTWARE\\NYX Probe"
    run_script(m, [
        (("set-registry", "32", "sz", key, "Where", "32-bit view"), "true"),
        (("set-registry", "64", "sz", key, "Where", "64-bit view"), "true"),
        (("set-registry", "32", "expand", key + "\\Deeper\\Still", "Path", "%SystemRoot%\\x"),
         "true"),
        (("set-registry", "64", "sz", key, "", "default value"), "true"),
    ], "registry writes")
    check_equal(reg_value(m, "HKLM\\" + key, "Where", 32), ("REG_SZ", "32-bit view"),
                "value in the 32-bit view")
    check_equal(reg_value(m, "HKLM\\" + key, "Where", 64), ("REG_SZ", "64-bit view"),
                "value in the 64-bit view")
    check_equal(reg_value(m, "HKLM\\" + key + "\\Deeper\\Still", "Path", 32),
                ("REG_EXPAND_SZ", "%SystemRoot%\\x"), "expandable value, created key")
    result = m.wine("reg", "query", "HKLM\\" + key + "\\Deeper", "/reg:64")
    check(result.returncode != 0, "the 32-bit view's key appeared in the 64-bit view")
    check("default value" in m.must("reg", "query", "HKLM\\" + key, "/ve", "/reg:64").stdout,
          "default value of the key")


@scenario("platform/files/folders-and-files")
def folders_and_files(m):
    install_tools(m)
    w = "C:\\work"
    long_folder = "\\\\?\\C:\\work\\" + "d" * 120 + "\\" + "e" * 120
    run_script(m, [
        (("make-folder", w), "0"),
        (("make-folder", w), "183"),                       # exists already
        (("make-folder", "C:\\absent\\inner"), "3"),       # parent missing
        (("write", w + "\\a.txt", "abc"), "0"),
        (("append", w + "\\a.txt", "def"), "0"),
        (("append", w + "\\new.txt", "first"), "0"),       # created when missing
        (("write", w + "\\b.txt", "one"), "0"),
        (("write", w + "\\b.txt", "two"), "0"),            # emptied, then written
        (("read", w + "\\b.txt"), "two"),
        (("size", w + "\\a.txt"), "6"),
        (("size", w), "none"),
        (("size", w + "\\absent.txt"), "none"),
        (("read", w + "\\absent.txt"), "none"),
        (("copy", w + "\\a.txt", w + "\\b.txt"), "0"),     # replaces
        (("copy", w + "\\absent.txt", w + "\\c.txt"), "2"),
        (("copy", w + "\\a.txt", "C:\\absent\\c.txt"), "3"),
        (("list", w + "\\*.txt"), "3"),
        (("list", w + "\\*.none"), "0"),
        (("list", "C:\\absent\\*"), "0"),
        (("remove-folder", w), "145"),                     # not empty
        (("set-attributes", w + "\\b.txt", "1"), "0"),
        (("delete", w + "\\b.txt"), "5"),                  # read-only
        (("set-attributes", w + "\\b.txt", "80"), "0"),
        (("delete", w + "\\b.txt"), "0"),
        (("delete", w + "\\b.txt"), "2"),
        (("exists", w + "\\a.txt"), "file"),
        (("exists", w), "folder"),
        (("exists", w + "\\b.txt"), "none"),
        (("make-folder", "\\\\?\\C:\\work\\" + "d" * 120), "0"),
        (("make-folder", long_folder), "0"),
        (("copy", w + "\\a.txt", long_folder + "\\\u00e9t\u00e9 \u00fc.txt"), "0"),
        (("size", long_folder[4:] + "\\\u00e9t\u00e9 \u00fc.txt"), "6"),
        (("list", long_folder + "\\*"), "1"),
    ], "folder and file services")
    check_equal(m.read_bytes(w + "\\a.txt"), b"abcdef", "a.txt")
    check_equal(m.read_bytes(w + "\\new.txt"), b"first", "new.txt")
    check(m.host_path(long_folder[4:] + "\\\u00e9t\u00e9 \u00fc.txt").is_file(),
          "the copy with a long, non-ASCII path")
    sizes = {f[1]: int(f[3]) for f in probe(m, "list", w + "\\*") if f[0] == "entry"}
    check_equal(sizes, {"a.txt": 6, "new.txt": 5, "d" * 120: 0}, "names and sizes listed")


@scenario("platform/shell/folders-programs-clock-disk")
def folders_programs_clock(m):
    install_tools(m)
    appdata = probe(m, "special", "0x1A")[0][-1]
    check(re.fullmatch(r"C:\\users\\[^\\]+\\AppData\\Roaming", appdata),
          f"application data folder: {appdata!r}")
    check(m.host_path(appdata).is_dir(), f"{appdata} does not exist")
    run_script(m, [
        (("folder", "system"), SYSTEM32),
        (("folder", "syswow64"), SYSWOW64),
        (("folder", "windows"), "C:\\windows"),
        (("special", "0x24"), "C:\\windows"),
        (("special", "0x25"), SYSTEM32),
        # A 32-bit program is told the program-files folders of its kind.
        (("special", "0x26"), "C:\\Program Files (x86)"),
        (("special", "0x802B"), "C:\\Program Files (x86)\\Common Files"),
        (("special", "0x2A"), "C:\\Program Files (x86)"),
        (("special", "0x77"), "none"),
        (("run", "cmd.exe /c exit 7"), "7"),
        (("run", '"C:\\windows\\system32\\cmd.exe" /c exit 0'), "0"),
        (("run", "C:\\tools\\absent.exe"), "not-started"),
    ], "folders and programs")

    before = time.localtime()
    now = probe(m, "now")[0][-1]
    after = time.localtime()
    # US English short date and long time, as a prefix in the C locale has them.
    shown = re.fullmatch(r"(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2}) ([AP]M)", now)
    check(shown, f"date and time text {now!r}")
    month, day, year = (int(shown.group(i)) for i in (1, 2, 3))
    check((year, month, day) in {(t.tm_year, t.tm_mon, t.tm_mday) for t in (before, after)},
          f"{now!r} is not today")

    free = int(probe(m, "disk-free", "C:\\work\\not\\yet\\made")[0][-1])
    host_free = shutil.disk_usage(m.prefix).free
    check_near(free, host_free, max(host_free // 20, 1 << 30),
               "free bytes of drive C: against the host's file system")
