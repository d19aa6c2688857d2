#!/usr/bin/env python3
"""Install throughput: the real x64 setup.exe installing a payload of a few
thousand files (some hundred MB) under Wine, against a plain copy of the same
files under Wine (xcopy), measured in one run. Prints both times and their
ratio. The wineserver's own start is kept out of both: the prefix's
wineserver is kept running (-p) before either is timed.

setup.exe is started as a user starts it: its classic window comes up and the
test driver clicks Install Now and, at the end, OK in the completion window.
Its time runs from the start of the process to its end, so it includes the
setup's start-up, its window and the driver's clicks; the time from the click
to the completion window is printed beside it.

Usage: python3 bench/install_throughput.py [--files N] [--mb M] [build/win64]
"""
import argparse
import random
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from lib import display, proc, setup_windows, wine  # noqa: E402


def make_payload(root, files, megabytes):
    """`files` files in nested folders; a few large ones carry most bytes."""
    large = max(1, files // 500)
    small = 2048
    large_size = max(small, ((megabytes << 20) - (files - large) * small) // large)
    block = random.Random(7).randbytes(1 << 20)
    for i in range(files):
        folder = root / f"d{i % 20:02}" / f"s{i % 7}"
        folder.mkdir(parents=True, exist_ok=True)
        remaining = large_size if i < large else small
        with open(folder / f"f{i:05}.bin", "wb") as out:
            while remaining:
                n = min(remaining, len(block))
                out.write(block[:n])
                remaining -= n


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build", nargs="?", default=str(REPO / "build" / "win64"))
    p.add_argument("--files", type=int, default=3000)
    p.add_argument("--mb", type=int, default=200)
    args = p.parse_args()
    work = REPO / "build" / "bench"
    work.mkdir(parents=True, exist_ok=True)
    log = open(work / "bench.log", "w", encoding="utf-8")
    xvfb = display.Xvfb()
    dsp = xvfb.start()
    machine = None
    try:
        template = wine.make_template(work / "prefix-template", dsp, log.write, reuse=True)
        machine = wine.Machine(template, work / "prefix", dsp, args.build, work, "bench",
                               log.write)
        dist = machine.host_path("C:\\dist")
        print(f"bench: making a payload of {args.files} files, about {args.mb} MB", flush=True)
        make_payload(dist / "payload", args.files, args.mb)
        machine.copy_in(Path(args.build) / "setup.exe", "C:\\dist\\setup.exe")
        # The default folder of the classic window is C:\\Installed.
        machine.write_lines("C:\\dist\\NYXset.dat", [
            "<PROGRAMINFO>", "NAME:Bench", "VERSION:1.0", "UNINSTALLSUPPORT:1",
            "INITIALBASEPATH:C:\\", "INITIALFOLDER:Installed", "</PROGRAMINFO>",
            "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
            "<INSTALL>", "payload\\*.*<RECURSIVE><TO><PROGRAMFOLDER>", "</INSTALL>"])
        machine.write_bytes("C:\\dist\\bp-nyxsetflag.dat", b"")
        # Keep the wineserver alive so neither side pays for starting it.
        server = proc.Background([wine.WINESERVER, "-p"], env=machine.env, log=log.write)
        machine.must("cmd", "/c", "echo", "warm")

        started = time.monotonic()
        machine.must("xcopy", "C:\\dist\\payload", "C:\\plain\\", "/E", "/I", "/Q", "/Y",
                     timeout=1800)
        plain = time.monotonic() - started

        started = time.monotonic()
        run = machine.start("C:\\dist\\setup.exe", cwd_win="C:\\dist", limit_s=1800)
        window = setup_windows.wait_install_window(machine, run, timeout_s=120)
        clicked = time.monotonic()
        outcome = setup_windows.install_now(machine, run, window.text, timeout_s=1800)
        copying = time.monotonic() - clicked
        code = run.exit_code(timeout_s=1800)
        install = time.monotonic() - started
        if outcome != "installed":
            raise RuntimeError("the install ended with a notice; see " + str(work / "bench.log"))

        installed = sum(1 for _ in machine.host_path("C:\\Installed").rglob("*.bin"))
        copied = sum(1 for _ in machine.host_path("C:\\plain").rglob("*.bin"))
        print(f"bench: plain copy (xcopy)  {plain:7.2f} s  {copied} files")
        print(f"bench: setup.exe install   {install:7.2f} s  {installed} files (exit code {code}), "
              "from process start to end: start-up, window and clicks included")
        print(f"bench:   of which Install Now to the completion window {copying:7.2f} s")
        print(f"bench: install / plain copy = {install / plain:.2f} "
              f"(Install Now to completion window: {copying / plain:.2f})")
        server.kill()
    finally:
        if machine:
            machine.shutdown()
        xvfb.stop()
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
