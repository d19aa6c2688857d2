#!/usr/bin/env python3
"""Install throughput under Wine: the real x64 setup.exe against its floors
and its peers, each installing the same payload from the folder beside it,
measured in one run, interleaved round by round.

Methods:
  loop     a plain CopyFileW loop (bench/copy_loop.cpp), no window
  window   the smallest window whose Install Now! runs the same loop and then
           shows an "Install Successful" box (the floor of a driven GUI install)
  themed   the same window as a program with the setup's system libraries:
           its manifest (common controls 6, visual styles), a progress bar,
           shell32, ole32 and shlwapi, a shell folder asked for at start
  setup    setup.exe driven through its classic window: Install Now, then OK
           in the completion window
  nsis     an NSIS installer (makensis, amd64-unicode stub) whose section
           copies the payload from beside it (CopyFiles), run with /S
  msi      an MSI built with msitools (wixl), run with msiexec /qn; wixl
           packs the files into a cabinet inside the .msi (it cannot make an
           uncompressed package that reads them from beside it)

A peer whose tool is missing is left out and named. For each payload (a large
one of 2000 files / 290 MB and a small one of 200 files / 23 MB by default)
it prints per method the median time from process start to end and, for the
windowed methods, from the Install Now click to the completion window, each
with the median same-round ratio to the loop; then start-up to the first
window (setup.exe against the minimal window) and the peak resident memory
(VmHWM of the program's Wine process). The wineserver is kept running (-p)
so that no method pays for its start. Every method is started and timed
inside the prefix by bench/drive_install.cpp (benchdrive.exe), which also
clicks the windowed methods' buttons, so no click costs a Linux-side `wine`
start.

Usage: python3 bench/install_throughput.py [--rounds N] [--only large|small]
       [--methods loop,window,setup,...] [build/win64]
"""
import argparse
import random
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True
REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from lib import display, proc, wine  # noqa: E402

PAYLOADS = {"large": (2000, 290), "small": (200, 23)}
MAIN_PREFIX = "Bench"   # the setup's Install window and the minimal window begin so
SUCCESS = "Install Successful"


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


class PeakMemory:
    """Samples the highest VmHWM of the Wine processes whose program name
    ends with `exe` while it runs."""

    def __init__(self, exe):
        self.exe = exe.lower()
        self.peak_kb = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _matching(self):
        found = []
        for pid_dir in Path("/proc").iterdir():
            if not pid_dir.name.isdigit():
                continue
            try:
                argv0 = (pid_dir / "cmdline").read_bytes().split(b"\0", 1)[0]
            except OSError:
                continue
            if argv0.decode(errors="replace").lower().endswith(self.exe):
                found.append(pid_dir)
        return found

    def _run(self):
        # The whole process list is read only now and then (it costs CPU the
        # measured program would miss); the found processes are read often.
        pids, scanned = [], 0.0
        while not self._stop.is_set():
            if not pids or time.monotonic() - scanned > 0.5:
                pids, scanned = self._matching(), time.monotonic()
            for pid_dir in pids:
                try:
                    for line in (pid_dir / "status").read_text().splitlines():
                        if line.startswith("VmHWM:"):
                            self.peak_kb = max(self.peak_kb, int(line.split()[1]))
                except OSError:
                    continue
            time.sleep(0.02)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak_kb / 1024


class Bench:
    """Runs each install through bench/drive_install.cpp (benchdrive.exe),
    which starts the program inside the prefix and times it there: the
    clicks are window messages from a program already running, so no method
    pays for a Linux-side `wine` start per click."""

    def __init__(self, machine, log):
        self.m = machine
        self.log = log

    def _drive(self, mode, exe_win, args, cwd, mem_name):
        memory = PeakMemory(mem_name)
        command = f'"{exe_win}"' + (f" {args}" if args else "")
        r = self.m.wine(str(self.m.built("benchdrive.exe")), mode, cwd, command, timeout=1800)
        peak = memory.stop()
        if r.returncode != 0:
            raise RuntimeError(f"benchdrive failed: {r.stdout} {r.stderr}".strip())
        line = [l for l in r.stdout.splitlines() if l.startswith(("startup=", "total="))][-1]
        fields = dict(part.split("=") for part in line.split())
        out = {k: float(v) / 1000 for k, v in fields.items() if k != "code"}
        out["code"] = int(fields["code"])
        out["memory"] = peak
        return out

    def run_silent(self, exe_win, args, cwd, mem_name):
        return self._drive("silent", exe_win, args, cwd, mem_name)

    def run_window(self, exe_win, args, cwd, mem_name):
        # The setup's target folder exists and it has no disclaimer, so
        # nothing but its window and the completion window comes up.
        return self._drive("window", exe_win, args, cwd, mem_name)


def nsis_script(dist_win, target_win):
    return "\n".join([
        "Unicode true", "Target amd64-unicode", "SilentInstall silent", "RequestExecutionLevel user",
        "Name Bench", f'OutFile "nsis.exe"', f'InstallDir "{target_win}"',
        "Section", '  SetOutPath "$INSTDIR"', '  CopyFiles /SILENT "$EXEDIR\\payload\\*.*" "$INSTDIR"',
        "SectionEnd", ""])


def wxs(payload_root):
    """A package whose one component per folder holds that folder's files."""
    ids = iter(range(1, 10**7))
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
             '<Product Id="*" Name="Bench" Language="1033" Version="1.0.0" Manufacturer="Bench" '
             'UpgradeCode="5d0b2b7e-3c11-4c55-9a77-1f5b8f2d6e01">',
             '<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine" '
             'Platform="x64"/>',
             '<Media Id="1" Cabinet="bench.cab" EmbedCab="yes"/>',
             '<Directory Id="TARGETDIR" Name="SourceDir">',
             '<Directory Id="INSTALLDIR" Name="MsiOut">']
    refs = []

    def folder(path, depth):
        files = sorted(p for p in path.iterdir() if p.is_file())
        if files:
            cid = f"c{next(ids)}"
            refs.append(cid)
            lines.append(f'<Component Id="{cid}" Guid="*" Win64="yes">')
            for f in files:
                rel = f.relative_to(payload_root.parent)
                lines.append(f'<File Id="f{next(ids)}" Name="{f.name}" Source="{rel}"/>')
            lines.append("</Component>")
        for sub in sorted(p for p in path.iterdir() if p.is_dir()):
            lines.append(f'<Directory Id="d{next(ids)}" Name="{sub.name}">')
            folder(sub, depth + 1)
            lines.append("</Directory>")

    folder(payload_root, 0)
    lines += ["</Directory>", "</Directory>", '<Feature Id="All" Level="1">']
    lines += [f'<ComponentRef Id="{c}"/>' for c in refs]
    lines += ["</Feature>", "</Product>", "</Wix>", ""]
    return "\n".join(lines)


def median_ratio(rounds, key, method):
    ratios = [r[method][key] / r["loop"]["total"] for r in rounds
              if method in r and key in r[method] and "loop" in r]
    return statistics.median(ratios) if ratios else None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build", nargs="?", default=str(REPO / "build" / "win64"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--only", choices=sorted(PAYLOADS))
    p.add_argument("--methods", default="loop,window,themed,setup,nsis,msi")
    args = p.parse_args()
    build = Path(args.build)
    methods = args.methods.split(",")
    skipped = {}
    if "nsis" in methods:
        stub = Path("/usr/share/nsis/Stubs/zlib-amd64-unicode")
        if not shutil.which("makensis"):
            skipped["nsis"] = "makensis is missing (Debian package nsis)"
        elif not stub.exists():
            skipped["nsis"] = "NSIS has no amd64-unicode stub, and this Wine runs only 64-bit programs"
    if "msi" in methods and not shutil.which("wixl"):
        skipped["msi"] = "wixl is missing (Debian package msitools)"
    methods = [m for m in methods if m not in skipped]
    for name, why in skipped.items():
        print(f"bench: {name} left out: {why}", flush=True)

    work = REPO / "build" / "bench"
    work.mkdir(parents=True, exist_ok=True)
    log = open(work / "bench.log", "w", encoding="utf-8")
    xvfb = display.Xvfb()
    dsp = xvfb.start()
    machine = None
    results = {}
    try:
        template = wine.make_template(work / "prefix-template", dsp, log.write, reuse=True)
        machine = wine.Machine(template, work / "prefix", dsp, build, work, "bench", log.write)
        bench = Bench(machine, log.write)
        sizes = [args.only] if args.only else list(PAYLOADS)
        for size in sizes:
            files, mb = PAYLOADS[size]
            dist_win = f"C:\\dist{size}"
            dist = machine.host_path(dist_win)
            print(f"bench: making the {size} payload: {files} files, about {mb} MB", flush=True)
            make_payload(dist / "payload", files, mb)
            machine.copy_in(build / "setup.exe", dist_win + "\\setup.exe")
            machine.copy_in(build / "benchcopyloop.exe", dist_win + "\\benchcopyloop.exe")
            machine.copy_in(build / "benchcopywindow.exe", dist_win + "\\benchcopywindow.exe")
            machine.copy_in(build / "benchcopythemed.exe", dist_win + "\\benchcopythemed.exe")

            def definition(name):
                machine.write_lines(dist_win + "\\NYXset.dat", [
                    "<PROGRAMINFO>", f"NAME:{name}", "VERSION:1.0", "UNINSTALLSUPPORT:1",
                    "INITIALBASEPATH:C:\\", f"INITIALFOLDER:out-setup-{size}", "</PROGRAMINFO>",
                    "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
                    "<INSTALL>", "payload\\*.*<RECURSIVE><TO><PROGRAMFOLDER>", "</INSTALL>"])
            machine.write_bytes(dist_win + "\\bp-nyxsetflag.dat", b"")
            if "nsis" in methods:
                (dist / "nsis.nsi").write_text(nsis_script(dist_win, f"C:\\out-nsis-{size}"))
                r = subprocess.run(["makensis", "-V2", "nsis.nsi"], cwd=dist, capture_output=True,
                                   text=True)
                if r.returncode != 0:
                    raise RuntimeError("makensis failed: " + r.stdout + r.stderr)
            if "msi" in methods:
                (dist / "bench.wxs").write_text(wxs(dist / "payload"))
                r = subprocess.run(["wixl", "-a", "x64", "-o", "bench.msi", "bench.wxs"], cwd=dist,
                                   capture_output=True, text=True)
                if r.returncode != 0:
                    raise RuntimeError("wixl failed: " + r.stdout + r.stderr)
            server = proc.Background([wine.WINESERVER, "-p"], env=machine.env, log=log.write)
            machine.must("cmd", "/c", "echo", "warm")
            targets = {m: f"C:\\out-{m}-{size}" for m in methods}
            targets["msi"] = "C:\\MsiOut"  # the package's folder at the root of C:
            def run_method(method, n):
                target = machine.host_path(targets[method])
                if target.exists():
                    shutil.rmtree(target)
                if method == "msi":
                    machine.wine("msiexec", "/x", dist_win + "\\bench.msi", "/qn", timeout=600)
                if method == "setup":
                    # An empty folder, so that no "Create Folder?" question
                    # (answered by the driver's slow looks) is timed, and
                    # a program name of its own each round, so that no
                    # earlier installation is found.
                    target.mkdir(parents=True)
                    definition(f"Bench{size}{n + 1}")
                if method == "loop":
                    return bench.run_silent(dist_win + "\\benchcopyloop.exe",
                                            f"{dist_win}\\payload {targets[method]}",
                                            dist_win, "benchcopyloop.exe")
                elif method in ("window", "themed"):
                    exe = f"benchcopy{method}.exe"
                    return bench.run_window(dist_win + "\\" + exe,
                                            f"{dist_win}\\payload {targets[method]}",
                                            dist_win, exe)
                elif method == "setup":
                    return bench.run_window(dist_win + "\\setup.exe", "", dist_win,
                                            "setup.exe")
                elif method == "nsis":
                    return bench.run_silent(dist_win + "\\nsis.exe", "/S", dist_win,
                                            "nsis.exe")
                elif method == "msi":
                    return bench.run_silent(
                        "C:\\windows\\system32\\msiexec.exe",
                        f"/i {dist_win}\\bench.msi /qn", dist_win, "msiexec.exe")

            rounds = []
            for n in range(args.rounds):
                # Each method in turn within the round, starting at a
                # different one each round.
                order = methods[n % len(methods):] + methods[:n % len(methods)]
                one = {}
                for method in order:
                    try:
                        one[method] = run_method(method, n)
                    except Exception as e:  # a peer's failure drops it from this round only
                        print(f"bench: {method} failed in round {n + 1}: {e}".splitlines()[0],
                              flush=True)
                        continue
                    copied = sum(1 for _ in machine.host_path(targets[method]).rglob("*.bin"))
                    one[method]["files"] = copied
                    if copied != files:
                        print(f"bench: WARNING {method} installed {copied} of {files} files",
                              flush=True)
                rounds.append(one)
                print(f"bench: {size} round {n + 1}: " + ", ".join(
                    f"{m} {one[m]['total']:.2f} s" for m in methods if m in one), flush=True)
            results[size] = rounds
            server.kill()
    finally:
        if machine:
            machine.shutdown()
        xvfb.stop()
        log.close()
    report(results, methods)
    return 0


def report(results, methods):
    for size, rounds in results.items():
        files, mb = PAYLOADS[size]
        print(f"\n{size} payload ({files} files, {mb} MB), {len(rounds)} rounds; "
              "medians, ratio = median of same-round ratios to the loop's start-to-end time")
        print(f"  {'method':8} {'start-end':>10} {'ratio':>6} {'InstallNow-done':>16} {'ratio':>6} "
              f"{'start-up':>9} {'peak MB':>8}")
        for method in methods:
            if not any(method in r for r in rounds):
                continue

            def med(key):
                values = [r[method][key] for r in rounds if method in r and key in r[method]]
                return statistics.median(values) if values else None
            total, copying, startup, memory = med("total"), med("copying"), med("startup"), med("memory")
            rt, rc = median_ratio(rounds, "total", method), median_ratio(rounds, "copying", method)
            cells = [f"{total:9.2f}s", f"{rt:6.2f}" if rt is not None else f"{'-':>6}",
                     f"{copying:15.2f}s" if copying is not None else f"{'-':>16}",
                     f"{rc:6.2f}" if rc is not None else f"{'-':>6}",
                     f"{startup:8.2f}s" if startup is not None else f"{'-':>9}",
                     f"{memory:8.1f}"]
            print(f"  {method:8} " + " ".join(cells))
        for floor, name in (("window", "minimal window"), ("themed", "window with the setup's libraries")):
            both = [r for r in rounds if "setup" in r and floor in r]
            if not both:
                continue
            for key, what in (("startup", "start-up to the first window"),
                              ("copying", "Install Now to the completion window"),
                              ("total", "process start to end")):
                ratio = statistics.median(r["setup"][key] / r[floor][key] for r in both)
                print(f"  {what}, setup.exe / {name}: {ratio:.2f}")


if __name__ == "__main__":
    sys.exit(main())
