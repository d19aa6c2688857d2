"""The install engine on a real payload: nested folders, a wildcard line, a
recursive line, a renamed file, a versioned system file, a self-registering
DLL, a file in use by a running program; and the roll-back of a failed
install, which must leave the prefix's file tree as it was.

setup.exe is started as a user starts it; its classic window is driven to
install into its default folder, which the definition makes the target.
"""
import json
import os
import re
import shutil

from lib import setup_windows
from lib.checks import Failure, check, check_equal, check_near
from lib.registry import scenario

DIST = "C:\\dist"
TARGET = "C:\\Program Files\\Payload App"
LOG_NAME = "Install Log-PayloadApp.txt"
RECORD_NAME = "Install Log-PayloadApp.jsonl"
# What the system says of error 2 (file not found): Windows' words, Wine's.
SYSTEM_TEXTS_OF_ERROR_2 = ("The system cannot find the file specified.", "File not found.")


def payload(m, failing=False):
    m.copy_in(m.built("setup.exe"), DIST + "\\setup.exe")
    files = {
        "app.exe": b"MZ app",
        "readme.txt": b"read me",
        "docs\\guide.txt": b"guide",
        "data\\a.dat": b"A",
        "data\\b.dat": b"B",
        "data\\c.log": b"not copied by *.dat",
        "tree\\one.txt": b"1",
        "tree\\sub\\two.txt": b"2",
        "tree\\sub\\deeper\\three.txt": b"3",
        "busy.exe": b"new busy",
    }
    for name, data in files.items():
        m.write_bytes(DIST + "\\" + name, data)
    m.copy_in(m.built("nyxselfreg.dll"), DIST + "\\nyxselfreg.dll")
    install = [
        "readme.txt<TO><PROGRAMFOLDER>",
        "docs\\guide.txt<TO><PROGRAMFOLDER>\\manual\\handbook.txt",
        "app.exe<TO><PROGRAMFOLDER>\\bin\\app.exe",
        "data\\*.dat<TO><PROGRAMFOLDER>\\data",
        "tree\\*.*<RECURSIVE><TO><PROGRAMFOLDER>\\tree",
        "nyxselfreg.dll<TO><SYSTEMFOLDER>\\nyxselfreg.dll",
        "OVERWRITE:1",
        "busy.exe<TO>C:\\Shared\\busy.exe",
    ]
    if failing:
        install.append("missing.dll<TO><PROGRAMFOLDER>\\missing.dll")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Payload App", "VERSION:1.0", "UNINSTALLSUPPORT:1",
        # The default folder: TARGET (a 32-bit setup would offer "Program Files (x86)").
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Payload App",
        "</PROGRAMINFO>", "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", *install, "</INSTALL>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def start_busy_program(m):
    """A running program whose file the install must replace."""
    m.copy_in(m.built("nyxdriver.exe"), "C:\\Shared\\busy.exe")
    return m.start("C:\\Shared\\busy.exe", "wait-window \"never shown\" 120000",
                   cwd_win="C:\\Shared")


def tree(m):
    """Every file under drive_c with its size, except Wine's own churn."""
    root = m.host_path("C:\\")
    listing = set()
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.split(os.sep)[0].lower() in ("windows", "users", "programdata"):
            continue
        for name in names:
            path = os.path.join(folder, name)
            listing.add((os.path.join(rel, name).lower(), os.path.getsize(path)))
        for d in dirs:
            listing.add((os.path.join(rel, d).lower() + os.sep, -1))
    return listing


def reg_value(m, key, name):
    """The value as reg.exe prints it (a number as 0x...); None when missing."""
    result = m.wine("reg", "query", key, "/v", name)
    for line in result.stdout.splitlines():
        parts = line.split(None, 2)
        if result.returncode == 0 and len(parts) == 3 and parts[0] == name:
            return parts[2].strip()
    return None


def reg_string(m, key, name):
    value = reg_value(m, key, name)
    check(value is not None, f"reg query {key} /v {name}: no value")
    return value


def expected_cpu_speed(m):
    """The processor speed the setup reports, from Wine's "~MHz" values:
    processor n counts when processor n-1 has a value too."""
    mhz = [reg_value(m, "HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + str(n),
                     "~MHz") for n in range(4)]
    mhz = [None if v is None else int(v, 0) for v in mhz]
    speed = mhz[0] + mhz[1] if mhz[0] is not None and mhz[1] is not None else 0
    for n in (2, 3):
        if mhz[n - 1] is not None and mhz[n] is not None:
            speed += mhz[n]
    if speed == 0 and mhz[0] is not None:
        speed = mhz[0]
    return f"{speed} Mhz" if speed else "Unknown"


def size_bytes(text, what):
    """Bytes of a size text of the log ("512B", "300K", "700M", "1.5G")."""
    found = re.fullmatch(r"(\d+(?:\.\d{1,2})?)([BKMG])", text)
    check(found, f"{what}: {text!r} is not a size")
    return float(found.group(1)) * 1024 ** "BKMG".index(found.group(2))


def header_value(log, label):
    found = re.search("^" + re.escape(label) + r"(.*)\r$", log, re.MULTILINE)
    check(found, f"the log header lacks {label!r}")
    return found.group(1)


def check_header_facts(m, log):
    """The header's computer lines state what Wine and the host measure."""
    check_equal(header_value(log, "Admin account: "), "True", "admin account (the Wine user)")
    desktop = reg_string(m, r"HKCU\Software\Wine\Explorer", "Desktop")
    size = reg_string(m, r"HKCU\Software\Wine\Explorer\Desktops", desktop)
    check_equal(header_value(log, "Video resolution: "), size, "video resolution (Wine's desktop)")
    bits = header_value(log, "Video bit depth: ")
    check(bits in ("8", "16", "24", "32"), f"video bit depth {bits!r}")
    check_equal(header_value(log, "CPU speed: "), expected_cpu_speed(m), "CPU speed")
    disk = shutil.disk_usage(m.prefix)
    total = size_bytes(header_value(log, "Disk space total (C): "), "disk total")
    check_near(total, disk.total, disk.total // 50 + (1 << 30), "disk total of C: against the host")
    free = size_bytes(header_value(log, "Disk space free (C): "), "disk free")
    check_near(free, disk.free, max(disk.free // 20, 1 << 30), "disk free of C: against the host")
    with open("/proc/meminfo") as meminfo:
        host_total = int(re.search(r"^MemTotal:\s+(\d+) kB", meminfo.read(), re.MULTILINE)
                         .group(1)) * 1024
    total = size_bytes(header_value(log, "Physical memory total: "), "memory total")
    # The text is cut to hundredths of a G and may be snapped to a nominal size.
    check_near(total, host_total, 0.03 * 1024 ** 3, "physical memory total against the host")
    free = size_bytes(header_value(log, "Physical memory free: "), "memory free")
    check(0 < free <= total, f"physical memory free {free} of {total}")


def start_install(m):
    """Starts setup.exe, checks that its classic window offers TARGET and
    clicks Install Now; returns the run and how the install ended."""
    run = m.start(DIST + "\\setup.exe", cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    m.screenshot("install-window", window)
    check_equal(setup_windows.folder_text(m, window.text), TARGET, "the folder offered")
    return run, setup_windows.install_now(m, run, window.text)


@scenario("engine/install-payload")
def install_payload(m):
    payload(m)
    busy = start_busy_program(m)
    run, outcome = start_install(m)
    check_equal(outcome, "installed", "end of the install")
    # The busy program's file is replaced at the next restart: a success
    # that needs the restart.
    check_equal(run.exit_code(timeout_s=60), 3010, "exit code of setup.exe")
    expected = {
        "readme.txt": b"read me",
        "manual\\handbook.txt": b"guide",
        "bin\\app.exe": b"MZ app",
        "data\\a.dat": b"A",
        "data\\b.dat": b"B",
        "tree\\one.txt": b"1",
        "tree\\sub\\two.txt": b"2",
        "tree\\sub\\deeper\\three.txt": b"3",
    }
    for name, data in expected.items():
        check_equal(m.read_bytes(TARGET + "\\" + name), data, name)
    check(not m.exists(TARGET + "\\data\\c.log"), "*.dat copied c.log")
    # The system file lands in the folder a 32-bit setup sees: SysWOW64.
    check(m.exists("C:\\windows\\syswow64\\nyxselfreg.dll"),
          "the system file is not in the 32-bit system folder")
    # The running program's file is parked and renamed at the restart.
    check_equal(m.read_bytes(TARGET + "\\nyxprocren1.dat"), b"new busy", "parked in-use file")
    check(m.exists(TARGET + "\\OverwriteFileBackups\\1\\ovindex.dat"), "no overwrite index")
    log = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    check_header_facts(m, log)
    for line in (" - BEGIN Copying Files", " - File is IN USE!", " - File is a system file",
                 " - Register the file (32-bit)", " - File registration succeeded",
                 " - Multiple files detected to be copied RECURSIVELY",
                 "**PROGRAM INSTALLATION COMPLETE!**"):
        check(line in log, f"the log lacks {line!r}")
    # End the busy program and wait for the server: it writes the registry
    # files out as it goes, and only then can they be read.
    m.shutdown()
    system_reg = (m.prefix / "system.reg").read_text(encoding="latin-1")
    # Windows records the parked file by its short name.
    pending = [l for l in system_reg.splitlines() if "PendingFileRenameOperations" in l]
    check(pending and "shared\\\\busy.exe" in pending[0].lower(),
          f"no pending rename onto busy.exe recorded: {pending}")
    # The DLL's own DllRegisterServer ran, from the 32-bit system folder.
    user_reg = (m.prefix / "user.reg").read_text(encoding="latin-1").lower()
    check("self-registering dll" in user_reg and "syswow64\\\\nyxselfreg.dll" in user_reg,
          "the self-registering DLL did not register from syswow64")
    del busy


@scenario("engine/failed-install-rolls-back")
def failed_install_rolls_back(m):
    payload(m, failing=True)
    busy = start_busy_program(m)
    before = tree(m)
    run, outcome = start_install(m)
    check_equal(outcome, "notice", "end of the install")
    window = m.driver.wait_window("Notice", 30000)
    _, controls = m.driver.list("Notice")
    m.screenshot("failure-notice", window)
    texts = [c.text for c in controls if c.visible]
    check(any(t.startswith("Setup error: An error occurred while trying to install.") for t in texts),
          f"no install failure notice: {texts}")
    m.driver.click("Notice", "OK")
    check_equal(run.exit_code(), 1603, "exit code of setup.exe")
    # The failure block gives the system's own text for the missing source.
    log = m.read_bytes(DIST + "\\" + LOG_NAME).decode("cp1252")
    block = log[log.find("**CRITICAL ERROR ENCOUNTERED!**"):]
    lines = block.split("\r\n")
    check_equal(lines[1:2], ["ERROR NUMBER: 2"], "the failure block of the missing source")
    check(len(lines) > 2 and lines[2] in ["ERROR DESCRIPTION: " + t for t in SYSTEM_TEXTS_OF_ERROR_2],
          f"the failure block's description: {lines[2:3]}")
    # Its record names the failure with the same error, then the roll-back
    # of each file it had copied into the program folder.
    record = [json.loads(line) for line in
              m.read_bytes(DIST + "\\" + RECORD_NAME).decode("utf-8").splitlines()]
    failures = [(r["step"], r["action"], r["error"]) for r in record
                if r["outcome"] == "failed" and r["step"] in ("file", "install")]
    check_equal(failures, [("file", "new", 2), ("install", "fail", 2)],
                "the record's failed lines")
    copied = {r["path"].lower() for r in record if r["step"] == "file" and r["outcome"] == "done"
              and r["path"].lower().startswith(TARGET.lower() + "\\")}
    undone = {r["path"].lower() for r in record
              if r["step"] == "rollback" and r["action"] == "delete" and r["outcome"] == "done"}
    check(copied and copied <= undone,
          f"the roll-back's record lacks copied files: {sorted(copied - undone)}")
    after = tree(m)
    # The log of the failed install and its record stay beside the setup for
    # support.
    added = {p for p in after - before
             if not p[0].endswith((LOG_NAME.lower(), RECORD_NAME.lower()))}
    removed = before - after
    check(not added and not removed,
          f"the roll-back left changes: added {sorted(added)[:10]}, removed {sorted(removed)[:10]}")
    del busy
