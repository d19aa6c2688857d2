#!/usr/bin/python3
"""Program sizes: for each Windows tree (win64, win32) the size of setup.exe
with and without the companions it carries (the uninstaller, RCDATA 5, and
the internet updater, RCDATA 16, stored compressed), its sections, and its
resources by type; then its resource pack (RCDATA 20: the string tables,
bitmaps and icons of the windows, compressed) by type, and the companions. A report to compare
builds, not a test: it fails only when a tree or a program is missing.

Usage: /usr/bin/python3 bench/size.py [build-root]   (default: build)
"""
import gzip
import sys
from pathlib import Path

try:
    import pefile
except ImportError:
    sys.exit("size: needs python3-pefile")

REPO = Path(__file__).resolve().parent.parent
TYPES = {1: "cursor", 2: "bitmap", 3: "icon", 4: "menu", 5: "dialog", 6: "string table",
         10: "rcdata", 12: "group cursor", 14: "group icon", 16: "version", 24: "manifest"}
COMPANIONS = {5: "uninstaller", 16: "internet updater"}
PACK = 20


def res_records(data):
    """(type, name, bytes) of a resource file (.res)."""
    def key(at):
        if int.from_bytes(data[at:at + 2], "little") == 0xFFFF:
            return int.from_bytes(data[at + 2:at + 4], "little"), at + 4
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le"), end + 2
    at = 0
    while at + 8 <= len(data):
        size = int.from_bytes(data[at:at + 4], "little")
        header = int.from_bytes(data[at + 4:at + 8], "little")
        kind, field = key(at + 8)
        name, _ = key(field)
        if kind != 0:
            yield kind, name, data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3


def resources(pe):
    """{(type, id): bytes} of a program's resources (first language each)."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        type_key = kind.id if kind.id is not None else str(kind.name)
        for entry in kind.directory.entries:
            rid = entry.id if entry.id is not None else str(entry.name)
            leaf = entry.directory.entries[0].data.struct
            found[(type_key, rid)] = pe.get_data(leaf.OffsetToData, leaf.Size)
    return found


def report(tree):
    setup = tree / "setup.exe"
    if not setup.exists():
        print(f"{tree.name}: no setup.exe")
        return False
    pe = pefile.PE(str(setup), fast_load=False)
    res = resources(pe)
    total = setup.stat().st_size
    carried = sum(len(res.get((10, rid), b"")) for rid in COMPANIONS)
    print(f"{tree.name}: setup.exe {total:,} bytes; without its companions {total - carried:,}")
    print("  sections:")
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode(errors="replace")
        print(f"    {name:<8} {s.SizeOfRawData:>10,} in the file  {s.Misc_VirtualSize:>10,} in memory")
    by_type = {}
    for (kind, _), data in res.items():
        by_type.setdefault(kind, [0, 0])
        by_type[kind][0] += 1
        by_type[kind][1] += len(data)
    print("  resources:")
    for kind, (count, size) in sorted(by_type.items(), key=lambda item: -item[1][1]):
        print(f"    {TYPES.get(kind, kind)!s:<13} {count:>4} {size:>10,} bytes")
    pack = res.get((10, PACK))
    if pack is not None:
        unpacked = gzip.decompress(pack)
        print(f"  resource pack: {len(pack):,} stored, {len(unpacked):,} unpacked")
        in_pack = {}
        for kind, _, data in res_records(unpacked):
            in_pack.setdefault(kind, [0, 0])
            in_pack[kind][0] += 1
            in_pack[kind][1] += len(data)
        for kind, (count, size) in sorted(in_pack.items(), key=lambda item: -item[1][1]):
            print(f"    {TYPES.get(kind, kind)!s:<13} {count:>4} {size:>10,} bytes unpacked")
    print("  companions:")
    for rid, what in COMPANIONS.items():
        stored = res.get((10, rid))
        built = tree / ("nyxuninstaller.exe" if rid == 5 else "nyxupdater.exe")
        if stored is None:
            print(f"    {what:<17} not carried")
            continue
        image = stored if stored[:2] == b"MZ" else gzip.decompress(stored)
        same = "the built program" if built.exists() and built.read_bytes() == image else "NOT the built program"
        print(f"    {what:<17} {len(stored):>10,} stored, {len(image):>10,} unpacked ({same})")
    return True


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "build"
    ok = [report(root / name) for name in ("win64", "win32")]
    return 0 if all(ok) else 1


if __name__ == "__main__":
    sys.exit(main())
