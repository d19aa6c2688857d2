#!/usr/bin/env python3
"""The x64 link launcher (cmake/pe_gc_link.py) on a small program of two
object files: the functions nothing reaches are gone, and what the program
needs is there and works under Wine: a virtual function reached only
through its class's table, an exception thrown in one file and caught as its
base class in the other (built without RTTI, as the programs are), and a
local function whose name an unused local function of the other file
shares.

Usage: python3 tests/tools/pe_gc_link_check.py
Needs x86_64-w64-mingw32-g++-win32 and wine64.
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent
LAUNCHER = REPO / "cmake" / "pe_gc_link.py"
CXX = "/usr/bin/x86_64-w64-mingw32-g++-win32"
NM = "/usr/bin/x86_64-w64-mingw32-nm"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"

FIRST = r"""
#include <stdexcept>
#include <string>
struct Base { virtual ~Base() = default; virtual int Value() const = 0; };
struct Seven : Base { int Value() const override; };
int Seven::Value() const { return 7; }
__attribute__((noinline)) Base* MakeSeven() { return new Seven; }
__attribute__((noinline)) static int Local(int x) { return x * 2; }
int UnusedInFirst(int x) { return x + 12345; }
int Throwing(int x);
int main(int argc, char**) {
  int result = Local(argc);
  try {
    Throwing(argc);
  } catch (const std::exception& e) {
    result += static_cast<int>(std::string(e.what()).size());
  }
  Base* b = MakeSeven();
  result += b->Value();
  delete b;
  return result;  // 2 + 6 + 7
}
"""

SECOND = r"""
#include <stdexcept>
__attribute__((noinline)) static int Local(int x) { return x * 1000; }
int UnusedInSecond(int x) { return Local(x) + 1; }
int Throwing(int x) {
  if (x > 0) throw std::runtime_error("thrown");
  return 0;
}
"""

results = []


def test(fn):
    try:
        fn()
        results.append((fn.__name__, None))
        print(f"PASS {fn.__name__}")
    except AssertionError as e:
        results.append((fn.__name__, str(e)))
        print(f"FAIL {fn.__name__}: {e}")
    return fn


def link(work, launcher, name, strip=False):
    objects = []
    for source, text in (("first.cpp", FIRST), ("second.cpp", SECOND)):
        (work / source).write_text(text)
        obj = work / (source + ".obj")
        subprocess.run([CXX, "-Os", "-ffunction-sections", "-fdata-sections", "-fno-rtti", "-c", str(work / source),
                        "-o", str(obj)], check=True)
        objects.append(str(obj))
    command = [CXX, "-Os", "-static", "-Wl,--gc-sections"] + (["-s"] if strip else []) + objects + \
        ["-o", str(work / name)]
    if launcher:
        command = [sys.executable, str(LAUNCHER)] + command
    done = subprocess.run(command, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return work / name


def symbols(program):
    """The symbols the program defines (one of a discarded section is listed
    as undefined)."""
    out = subprocess.run([NM, str(program)], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip() and line.split()[-2] != "U"}


@test
def unreached_functions_go_and_needed_ones_stay():
    with tempfile.TemporaryDirectory() as w:
        work = Path(w)
        plain = symbols(link(work, False, "plain.exe"))
        assert "_Z13UnusedInFirsti" in plain, "the plain link kept no unused function to drop"
        names = symbols(link(work, True, "gc.exe"))
        for gone in ("_Z13UnusedInFirsti", "_Z14UnusedInSecondi"):
            assert gone not in names, f"{gone} is still linked"
        for kept in ("_ZNK5Seven5ValueEv", "_ZL5Locali", "_Z8Throwingi", "__gxx_personality_seh0"):
            assert kept in names, f"{kept} is missing"
        assert (work / "gc.exe").stat().st_size < (work / "plain.exe").stat().st_size


@test
def the_program_runs_under_wine():
    with tempfile.TemporaryDirectory() as w:
        work = Path(w)
        program = link(work, True, "gc.exe", strip=True)
        env = dict(os.environ, WINEPREFIX=str(work / "prefix"), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        done = subprocess.run([WINE, str(program)], env=env, capture_output=True, timeout=300)
        subprocess.run([WINESERVER, "-k"], env=env, capture_output=True)
        assert done.returncode == 15, f"exit code {done.returncode}, not 15"


def main():
    failed = [name for name, error in results if error]
    print(f"tools: {len(results) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
