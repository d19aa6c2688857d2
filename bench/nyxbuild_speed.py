#!/usr/bin/env python3
"""Builder speed: nyxbuild check and build on a definition of 7999 lines (the
most a setup reads besides the cipher marker) over a distribution folder of
2000 files, and the same check against a plain read of the definition (cat)
in the same run, so the ratio does not depend on the machine. Each time is
the best of several runs of the real program (process start included).

Usage: python3 bench/nyxbuild_speed.py [--runs N] [build/native/nyxbuild]
"""
import argparse
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
FILES = 2000
LINES = 7999


def make_project(root):
    """2000 files in 40 folders; a definition that installs each by name,
    links 300 of them, and fills the rest of its 7999 lines with registry
    statements and uninstall lines."""
    dist = root / "dist"
    lines = ["<PROGRAMINFO>", "NAME:Speed Test", "VERSION: 1.0", "INITIALFOLDER:Speed Test",
             "</PROGRAMINFO>", "<PUBLISHERINFO>", "PUBLISHER:Bench", "</PUBLISHERINFO>",
             "<GUI>", "GUITYPE:WIZARD2", "</GUI>", "<INSTALL>"]
    names = []
    for i in range(FILES):
        name = f"folder{i % 40:02}\\file{i:04}.dat"
        path = dist / name.replace("\\", "/")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(b"x")
        names.append(name)
        lines.append(f"{name}<TO><PROGRAMFOLDER>\\{name}")
    lines.append("</INSTALL>")
    lines.append("<LINKS>")
    for name in names[:300]:
        lines.append(f"<PROGRAMFOLDER>\\{name}<LOCATION>PROGRAMSALL\\Speed Test<NAME>{name[-12:-4]}")
    lines.append("</LINKS>")
    lines.append("<UNINSTALLFILES>")
    lines.append("</UNINSTALLFILES>")
    lines.append("<REGISTRY>")
    n = 0
    while len(lines) < LINES - 4:
        lines.append(f"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Bench\\K{n}<VALUE>V{n}<TO><PROGRAMFOLDER>\\x{n}")
        n += 1
    lines.append("</REGISTRY>")
    while len(lines) < LINES:
        lines.append("; end")
    definition = root / "NYXset.dat"
    definition.write_bytes("\r\n".join(lines).encode("cp1252") + b"\r\n")
    return definition, dist


class Result:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def best(command, runs):
    """(best wall time, best processor time of the program, last result).
    The processor time (user + system, from the kernel's account of the
    child) does not grow when other work shares the cores."""
    walls, cpus = [], []
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stdout, stderr = child.communicate()
        walls.append(time.perf_counter() - start)
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(usage.ru_utime + usage.ru_stime)
    # getrusage sums every child so far: the differences are each run's.
    per_run = [b - a for a, b in zip([0.0] + cpus[:-1], cpus)]
    return min(walls), min(per_run[1:] or per_run), Result(child.returncode, stdout, stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("nyxbuild", nargs="?", default=str(REPO / "build" / "native" / "nyxbuild"))
    args = parser.parse_args()
    stub = Path(args.nyxbuild).resolve().parent.parent / "win64" / "setup.exe"
    with tempfile.TemporaryDirectory() as work:
        root = Path(work)
        definition, dist = make_project(root)
        read, read_cpu, _ = best(["cat", str(definition)], args.runs)
        check, check_cpu, result = best([args.nyxbuild, "check", str(definition), "--dist", str(dist)], args.runs)
        if result.returncode != 0:
            sys.exit(f"check found problems:\n{result.stdout.decode()[:2000]}")
        print(f"definition: {LINES} lines, {definition.stat().st_size} bytes; distribution: {FILES} files")
        print(f"check:  {check * 1000:7.1f} ms wall, {check_cpu * 1000:6.1f} ms processor"
              f"   (cat of the definition: {read * 1000:.1f} ms wall, {read_cpu * 1000:.1f} ms processor)")
        if stub.is_file():
            out = root / "setup.exe"
            build, build_cpu, result = best([args.nyxbuild, "build", str(definition), "--dist", str(dist), "-o", str(out),
                                  "--stub", str(stub)], args.runs)
            if result.returncode != 0:
                sys.exit(f"build failed:\n{result.stderr.decode()}")
            print(f"build:  {build * 1000:7.1f} ms wall, {build_cpu * 1000:6.1f} ms processor"
                  f"   (setup.exe of {out.stat().st_size} bytes; most of it is the cipher, 7999 lines)")
        else:
            print(f"build:  skipped, no {stub}")


if __name__ == "__main__":
    main()
