#!/usr/bin/python3
"""Moves the resources of a program that only it reads into one compressed pack.

Usage: pack_resources.py IN.res OUT.res PACK-ID [--keep-icon NAME]... [--zopfli PATH]

IN.res is a resource file as windres writes it (-O res). OUT.res holds the
resources Windows itself reads (the manifest, the version, the icons named
by --keep-icon with their images, and every type not listed below) as they
were, and one RCDATA resource PACK-ID: a resource file of the string tables,
the bitmaps and the other icons, gzip-compressed (by zopfli when a path is
given, else zlib's best; no name or time in the header, so the same input
gives the same output). The program
looks resources up in the pack first (platform/resource_pack.h).
"""
import gzip
import os
import struct
import subprocess
import sys

BITMAP, ICON, STRING, RCDATA, GROUP_ICON = 2, 3, 6, 10, 14
PACKED_TYPES = {BITMAP, STRING}


def read_key(data, at):
    """A type or name field: (value, next offset); a number or a string."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def records(data):
    """(type, name, raw record bytes with its padding, data bytes) of a .res."""
    at = 0
    while at < len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, field = read_key(data, at + 8)
        name, field = read_key(data, field)
        payload = data[at + header:at + header + size]
        end = (at + header + size + 3) & ~3
        yield kind, name, data[at:end], payload
        at = end


def key_bytes(value):
    if isinstance(value, int):
        return struct.pack("<HH", 0xFFFF, value)
    return value.encode("utf-16-le") + b"\0\0"


def record(kind, name, payload, language=0):
    """One .res record (memory flags as windres writes RCDATA)."""
    fields = key_bytes(kind) + key_bytes(name)
    fields += b"\0" * (-(8 + len(fields)) % 4)
    header = 8 + len(fields) + 16
    raw = struct.pack("<II", len(payload), header) + fields
    raw += struct.pack("<IHHII", 0, 0x30, language, 0, 0) + payload
    return raw + b"\0" * (-len(raw) % 4)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    source, target, pack_id = argv[0], argv[1], int(argv[2])
    options = list(zip(argv[3::2], argv[4::2]))
    keep_icons = {name.upper() for flag, name in options if flag == "--keep-icon"}
    zopfli = next((path for flag, path in options if flag == "--zopfli" and path), None)
    entries = list(records(open(source, "rb").read()))
    # Images of the icons that stay plain: named by their groups.
    kept_images = set()
    for kind, name, _, payload in entries:
        if kind == GROUP_ICON and isinstance(name, str) and name.upper() in keep_icons:
            count = struct.unpack_from("<H", payload, 4)[0]
            kept_images.update(struct.unpack_from("<H", payload, 6 + 14 * i + 12)[0] for i in range(count))
    plain, packed = [], []
    opening = record(0, 0, b"")
    for kind, name, raw, _ in entries:
        if kind == 0 and name == 0:
            opening = raw  # the empty record that opens a resource file
            continue
        if kind in PACKED_TYPES or (kind == GROUP_ICON and str(name).upper() not in keep_icons) or \
                (kind == ICON and name not in kept_images):
            packed.append(raw)
        else:
            plain.append(raw)
    content = opening + b"".join(packed)
    if zopfli:
        with open(target + ".pack", "wb") as f:
            f.write(content)
        pack = subprocess.run([zopfli, "-c", "--gzip", target + ".pack"], check=True,
                              capture_output=True).stdout
        os.remove(target + ".pack")
    else:
        pack = gzip.compress(content, compresslevel=9, mtime=0)
    with open(target + ".part", "wb") as f:
        f.write(opening + b"".join(plain) + record(RCDATA, pack_id, pack))
    os.replace(target + ".part", target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
