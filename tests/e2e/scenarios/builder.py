"""setup.exe built on the host by nyxbuild (the native builder) from the x64
stub: it installs under Wine from its carried definition, its version
resource names the product, and nyxbuild describe reads the same facts back.
"""
import json
import subprocess
import tempfile
from pathlib import Path

from lib import setup_windows
from lib.checks import Failure, check, check_equal
from lib.registry import scenario
from lib.setup_windows import wait_named

DIST = "C:\\built dist"
SETUP = DIST + "\\setup.exe"
DEFINITION = [
    "<PROGRAMINFO>", "NAME:Built App", "VERSION: 2.5", "INITIALFOLDER:Built App",
    "</PROGRAMINFO>", "<PUBLISHERINFO>", "PUBLISHER:Builder Test Publisher", "</PUBLISHERINFO>",
    "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
    "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>", "docs\\*.txt<TO><PROGRAMFOLDER>\\docs", "</INSTALL>",
    "<LINKS>", "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSALL\\Built App<NAME>Built App", "</LINKS>",
    "<REGISTRY>", "CREATEKEY:HKEY_CURRENT_USER\\Software\\Builder Test\\Built App",
    "SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Builder Test\\Built App<VALUE>Folder<TO><PROGRAMFOLDER>",
    "</REGISTRY>",
]
FILES = {"app.exe": b"MZ built app", "docs/one.txt": b"first\r\n", "docs/two.txt": b"second\r\n"}


def nyxbuild(m):
    """The native builder beside the Windows tree (build/native/nyxbuild)."""
    path = m.build_dir.parent / "native" / "nyxbuild"
    if not path.is_file():
        raise Failure(f"{path} is missing: build the native tree first")
    return path


def run_builder(m, *args):
    result = subprocess.run([str(nyxbuild(m)), *map(str, args)], capture_output=True, text=True,
                            timeout=60)
    m.log(f"nyxbuild {' '.join(map(str, args))}: exit {result.returncode}\n"
          f"{result.stdout}{result.stderr}\n")
    return result


@scenario("builder/built-on-host-installs")
def built_on_host_installs(m):
    with tempfile.TemporaryDirectory() as work:
        dist = Path(work) / "dist"
        for name, data in FILES.items():
            (dist / name).parent.mkdir(parents=True, exist_ok=True)
            (dist / name).write_bytes(data)
        definition = Path(work) / "NYXset.dat"
        definition.write_bytes("\r\n".join(DEFINITION).encode("cp1252") + b"\r\n")
        checked = run_builder(m, "check", definition, "--dist", dist)
        check_equal((checked.returncode, checked.stdout), (0, ""), "nyxbuild check of a sound definition")
        out = Path(work) / "setup.exe"
        built = run_builder(m, "build", definition, "--dist", dist, "-o", out,
                            "--arch", "x64", "--stub", m.built("setup.exe"))
        check_equal(built.returncode, 0, f"nyxbuild build exit code ({built.stderr.strip()})")
        described = run_builder(m, "describe", out)
        check_equal(described.returncode, 0, "nyxbuild describe exit code")
        facts = json.loads(described.stdout)
        check_equal((facts["productName"], facts["version"], facts["publisher"]),
                    ("Built App", "2.5", "Builder Test Publisher"), "described product")
        image = out.read_bytes()
        check(b"Built App" not in image.replace("Built App".encode("utf-16-le"), b""),
              "the carried definition is readable as plain text")
        m.copy_in(out, SETUP)
        for name in FILES:
            m.copy_in(dist / name, DIST + "\\" + name.replace("/", "\\"))

    run = m.start(SETUP, cwd_win=DIST)
    window = wait_named(m, "Install", run)
    m.screenshot("built-setup", window)
    target = setup_windows.controls(m, "Install")["Text1"].text
    check(target.endswith("\\Built App"), f"default folder {target!r}")
    check_equal(setup_windows.install_now(m, run, window.text), "installed", "outcome of Install Now")
    check_equal(run.exit_code(), 0, "exit code after the completion window")
    for name, data in FILES.items():
        check_equal(m.read_bytes(target + "\\" + name.replace("/", "\\")), data, f"installed {name}")
    value = m.wine("reg", "query", "HKCU\\Software\\Builder Test\\Built App", "/v", "Folder")
    check(target.lower() in value.stdout.lower(), f"registry value Folder: {value.stdout!r}")
    # Not a 64-bit install: the entry is in the 32-bit view.
    entry = m.wine("reg", "query",
                   "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + facts["addRemoveKey"],
                   "/v", "Publisher", "/reg:32")
    check("Builder Test Publisher" in entry.stdout,
          f"the Add/Remove entry named by describe ({facts['addRemoveKey']!r}): {entry.stdout!r}")
