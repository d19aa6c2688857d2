#!/usr/bin/python3
"""Links an x64 Windows program so that --gc-sections removes unused functions.

The mingw linker's default script keeps every .pdata section (KEEP), and each
function's .pdata entry refers to the function, so a static link keeps every
function of every object file it takes, used or not. This link launcher
(CMake RULE_LAUNCH_LINK: the link command follows as arguments) links twice:

1. with .pdata no longer kept, into a scratch file, and notes the functions
   the linker then removes: those no code or data of the program reaches.
   The .xdata sections (unwind data, naming the personality routines and the
   types that handlers catch) stay kept, so everything they need stays too;
2. the real link, with a script that discards those functions and their
   .pdata and .xdata entries. A name that is still in use elsewhere (a local
   function of the same name in another object file) is not discarded.

What the first link keeps is closed under references, and the second link
discards nothing of it, so no kept code or data refers to a discarded
function (the linker would not say so: it resolves such a reference
silently).

The result is checked: every .pdata entry must describe a function inside
.text. Programs of other processors (their script keeps no .pdata) and a
link that has no output argument are linked once, as given (x86 programs
keep their unwind data in one .eh_frame per object file, which names every
function of it, so the same survey would not tell which may go).
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

# A section of a COMDAT group is reported with its symbol: "name[symbol]".
REMOVED = re.compile(r"removing unused section '([^'\[]+)(?:\[[^']*\])?' in file '([^']+)'")


def default_script(compiler):
    ld = subprocess.run([compiler, "-print-prog-name=ld"], capture_output=True, text=True,
                        check=True).stdout.strip()
    text = subprocess.run([ld, "--verbose"], capture_output=True, text=True, check=True).stdout
    parts = text.split("==================================================")
    return parts[1].strip("\n") if len(parts) >= 3 else None


def kept_sections(map_text):
    """Names of the input sections the linker placed (from a -Map file)."""
    body = map_text[map_text.find("Linker script and memory map"):]
    names = set()
    for line in body.splitlines():
        m = re.match(r"^ (\.[^\s]+)(\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+\S.*)?$", line)
        if m:
            names.add(m.group(1))
    return names


def unwind_names(text_name):
    suffix = text_name[len(".text"):]
    return [".pdata" + suffix, ".xdata" + suffix]


def check_pdata(path):
    """Every unwind entry of the program lies in its code section."""
    data = open(path, "rb").read()
    pe, = struct.unpack_from("<I", data, 0x3C)
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional_size
    sections = {}
    for i in range(count):
        name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections[name.rstrip(b"\0").decode()] = (rva, vsize, raw)
    if ".pdata" not in sections or ".text" not in sections:
        return "no .pdata or .text section"
    text_rva, text_size, _ = sections[".text"]
    rva, size, raw = sections[".pdata"]
    for at in range(raw, raw + size - size % 12, 12):
        begin, end, unwind = struct.unpack_from("<III", data, at)
        if not (text_rva <= begin < end <= text_rva + text_size) or unwind == 0:
            return f"an unwind entry ({begin:#x}-{end:#x}) lies outside the code"
    return None


def run(command):
    return subprocess.run(command).returncode


def main(command):
    if "-o" not in command or command.index("-o") + 1 >= len(command):
        return run(command)
    script = default_script(command[0])
    if not script or "pei-x86-64" not in script or "KEEP(*(.pdata*))" not in script:
        return run(command)
    output = command[command.index("-o") + 1]
    with tempfile.TemporaryDirectory(prefix="pe-gc-") as work:
        survey_script = os.path.join(work, "survey.x")
        with open(survey_script, "w") as f:
            f.write(script.replace("KEEP(*(.pdata*))", "*(.pdata*)"))
        scratch = os.path.join(work, "survey.exe")
        survey_map = os.path.join(work, "survey.map")
        survey = list(command)
        survey[survey.index("-o") + 1] = scratch
        survey = [a for a in survey if not a.startswith("-Wl,--out-implib")]
        survey += ["-Wl,-T," + survey_script, "-Wl,--print-gc-sections", "-Wl,-Map," + survey_map]
        done = subprocess.run(survey, capture_output=True, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            sys.stderr.write("pe_gc_link: the survey link failed; linking as given\n")
            return run(command)
        removed = {m.group(1) for m in REMOVED.finditer(done.stderr)
                   if m.group(1).startswith(".text") and m.group(1) != ".text"}
        kept = kept_sections(open(survey_map).read())
        discard = sorted(name for name in removed if name not in kept)
        final_script = os.path.join(work, "final.x")
        # A function's unwind entries are named after its code section.
        lines = [f"    *({each})" for name in discard for each in [name] + unwind_names(name)]
        with open(final_script, "w") as f:
            f.write(script.replace("SECTIONS\n{", "SECTIONS\n{\n  /DISCARD/ :\n  {\n" +
                                   "\n".join(lines) + "\n  }\n", 1))
        status = run(command + ["-Wl,-T," + final_script])
        if status != 0:
            return status
    problem = check_pdata(output)
    if problem:
        os.remove(output)
        sys.stderr.write(f"pe_gc_link: {output}: {problem}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
