"""Reading a shell link (.lnk) file on the host, without starting a Wine
program: its target path, arguments and working folder. A scenario that
compares the prefix before and after must not run programs of its own
between the two just to read a link.

The file: a 0x4C-byte header (its flags say which parts follow), the
target's item list, the location block holding the local target path, then
counted strings (description, relative path, working folder, arguments,
icon file) in UTF-16 when the header says so, else in the ANSI code page.
"""
import struct
from dataclasses import dataclass

from .checks import Failure

HEADER_SIZE = 0x4C
_HAS_ID_LIST, _HAS_LINK_INFO, _IS_UNICODE = 0x01, 0x02, 0x80
# The counted strings in the order the file holds them, by their flag.
_STRINGS = ((0x04, "description"), (0x08, "relative_path"), (0x10, "folder"),
            (0x20, "arguments"), (0x40, "icon"))
_LOCAL_PATH = 0x01  # location block: a volume and a local path are given


@dataclass
class ShellLink:
    target: str
    arguments: str = ""
    folder: str = ""
    description: str = ""
    icon: str = ""
    relative_path: str = ""
    show: int = 1


def _c_string(data, at, encoding):
    end = data.index(b"\0", at)
    return data[at:end].decode(encoding)


def parse(data, ansi="cp1252"):
    """The link in the bytes of a .lnk file; Failure when they are none."""
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data, 0)[0] != HEADER_SIZE:
        raise Failure("not a shell link: the header is missing")
    flags, = struct.unpack_from("<I", data, 0x14)
    show, = struct.unpack_from("<I", data, 0x3C)
    at = HEADER_SIZE
    if flags & _HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, at)
        at += 2 + size
    target = ""
    if flags & _HAS_LINK_INFO:
        size, header, info_flags, _volume, local, _network, suffix = \
            struct.unpack_from("<7I", data, at)
        if info_flags & _LOCAL_PATH:
            if header >= 0x24:  # the Unicode path, when given, is the exact one
                local_w, suffix_w = struct.unpack_from("<2I", data, at + 0x1C)
                if local_w:
                    end = at + local_w
                    while data[end:end + 2] != b"\0\0":
                        end += 2
                    target = data[at + local_w:end].decode("utf-16-le")
            if not target:
                target = _c_string(data, at + local, ansi) + _c_string(data, at + suffix, ansi)
        at += size
    fields = {}
    unicode = bool(flags & _IS_UNICODE)
    for bit, name in _STRINGS:
        if flags & bit:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            width = 2 if unicode else 1
            raw = data[at:at + count * width]
            # Wine's link writer counts the terminating NUL, Windows' does not.
            fields[name] = raw.decode("utf-16-le" if unicode else ansi).rstrip("\0")
            at += count * width
    if not target:
        raise Failure("the shell link holds no local target path")
    return ShellLink(target=target, show=show, **fields)


def read(m, win_path):
    """The link at `win_path` in the Machine's prefix."""
    return parse(m.read_bytes(win_path))
