"""The state of a prefix at one moment, and what changed between two moments.

A snapshot holds:
- the file tree of drive_c: every folder, file and symbolic link by its path
  below C:\\ (in the case it has on disk), files with their size and, up to
  HASH_LIMIT bytes, a hash of their content (a file put back with other
  content of the same size still shows); links are recorded with their
  target and never followed, so the Linux side behind dosdevices or a link
  can never be walked;
- the registry as the wineserver keeps it on disk: system.reg
  (HKEY_LOCAL_MACHINE), user.reg (HKEY_CURRENT_USER) and userdef.reg
  (HKEY_USERS\\.Default), parsed into key -> {value name: data}. The files
  hold each physical key once: the 32-bit view of HKLM\\Software is its
  Wow6432Node subkey, and HKCU\\Software is shared by both views, so the two
  views are covered without asking for each.

The server writes those files out only when it ends, so taking a snapshot
ends the prefix's server and every Wine process of the prefix: nothing of the
scenario may be running at that moment. The next Wine program starts a new
server (about a second of start-up).

Reading the files beats `reg export`: four exports (HKLM and HKCU, each view)
start four Wine programs and write some 7 MB of UTF-16 text, about 4 s; ending
the server takes about 0.7 s and parsing the files 0.2 s. A whole snapshot
takes about a second (1.5 s for a prefix's first, which hashes every file).

diff(before, after) lists added, removed and changed files, keys and values;
WINE_CHURN is what Wine itself changes between two moments, ignored by
default.
"""
import hashlib
import os
import re
import stat
import time
from dataclasses import dataclass, field
from pathlib import Path


# Files up to this size get a content hash; bigger ones are compared by size.
HASH_LIMIT = 4 * 1024 * 1024

# The registry files and the root each one holds.
REGISTRY_FILES = (("system.reg", "HKLM"), ("user.reg", "HKCU"), ("userdef.reg", "HKU\\.Default"))


@dataclass(frozen=True)
class Entry:
    kind: str           # "folder", "file" or "link"
    size: int = 0       # bytes of a file
    digest: str = ""    # content hash of a file up to HASH_LIMIT, a link's target

    def __str__(self):
        if self.kind == "file":
            return f"file, {self.size} bytes" + (f", {self.digest[:12]}" if self.digest else "")
        if self.kind == "link":
            return f"link to {self.digest}"
        return "folder"


@dataclass
class Snapshot:
    files: dict         # "C:\\path" -> Entry
    registry: dict      # "HKLM\\Software\\Key" -> {value name ("" the default): data text}
    seconds: float = 0  # how long taking it took


# ---- the file tree ----------------------------------------------------------

# Hashes already computed, by file identity: path, inode, size and both times.
# The change time cannot be set back by any program, so a file that was
# written again always misses the cache; the first snapshot of a prefix
# hashes everything, later ones only what changed.
_hash_cache = {}


def _digest(path, st):
    key = (path, st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
    found = _hash_cache.get(key)
    if found is None:
        h = hashlib.blake2b(digest_size=16)
        with open(path, "rb") as f:
            h.update(f.read())
        found = h.hexdigest()
        _hash_cache[key] = found
    return found


def file_tree(drive_c):
    """Every entry below drive_c, by its Windows path ("C:\\windows\\...")."""
    tree = {}
    pending = [(str(drive_c), "C:")]
    while pending:
        host, win = pending.pop()
        with os.scandir(host) as entries:
            for e in entries:
                path = win + "\\" + e.name
                st = e.stat(follow_symlinks=False)
                if stat.S_ISLNK(st.st_mode):
                    tree[path] = Entry("link", digest=os.readlink(e.path))
                elif stat.S_ISDIR(st.st_mode):
                    tree[path] = Entry("folder")
                    pending.append((e.path, path))
                elif st.st_size <= HASH_LIMIT:
                    tree[path] = Entry("file", st.st_size, _digest(e.path, st))
                else:
                    tree[path] = Entry("file", st.st_size)
    return tree


# ---- the registry files -------------------------------------------------------

_C_ESCAPES = {"a": "\a", "b": "\b", "t": "\t", "n": "\n", "v": "\v", "f": "\f", "r": "\r",
              "e": "\x1b"}
_HEX = "0123456789abcdefABCDEF"


def _unquote(text, start, end_char):
    """Reads the server's escaped text from text[start] up to an unescaped
    `end_char`; returns (decoded text, index after end_char)."""
    out, i, n = [], start, len(text)
    surrogates = False
    while i < n:
        c = text[i]
        if c == end_char:
            decoded = "".join(out)
            if surrogates:
                # UTF-16 pairs written as two escapes become one character.
                decoded = decoded.encode("utf-16-le", "surrogatepass").decode("utf-16-le",
                                                                              "replace")
            return decoded, i + 1
        if c != "\\" or i + 1 >= n:
            out.append(c)
            i += 1
            continue
        c = text[i + 1]
        i += 2
        if c == "x":                        # \x and up to four hex digits
            j = i
            while j < n and j - i < 4 and text[j] in _HEX:
                j += 1
            code = int(text[i:j], 16) if j > i else ord("x")
            surrogates = surrogates or 0xD800 <= code <= 0xDFFF
            out.append(chr(code))
            i = j
        elif c in "01234567":               # octal, up to three digits
            j = i
            while j < n and j - i < 2 and text[j] in "01234567":
                j += 1
            out.append(chr(int(c + text[i:j], 8)))
            i = j
        else:
            out.append(_C_ESCAPES.get(c, c))
    raise ValueError(f"no closing {end_char!r} in {text!r}")


def _data(raw):
    """A value's data as a readable text: strings decoded, the rest as the
    file writes it ("dword:0000002a", "hex(7):41,00,...")."""
    kinds = (('"', "sz:"), ('str(2):"', "expand_sz:"), ('str(7):"', "multi_sz:"))
    for prefix, name in kinds:
        if raw.startswith(prefix):
            text, _ = _unquote(raw, len(prefix), '"')
            return name + text
    return raw


_KEY_LINE = re.compile(r"\s*(\d*)\s*$")


def parse_registry_file(text, root):
    """key -> {value name: data} of one registry file's text; each key by its
    full name from `root`, values named "" for the default value."""
    keys = {}
    current = None
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if line.startswith("["):
            name, end = _unquote(line, 1, "]")
            if not _KEY_LINE.fullmatch(line, end):
                raise ValueError(f"registry key line {line!r}")
            current = keys.setdefault(f"{root}\\{name}", {})
            continue
        if current is None or not line or line.startswith(";"):
            continue
        if line.startswith("#"):
            # "#time=" is when the key was last written: Wine's bookkeeping.
            # "#link" and "#class=" belong to the key.
            if not line.startswith("#time="):
                current[line] = ""
            continue
        if line.startswith("@="):
            name, rest = "", line[2:]
        elif line.startswith('"'):
            name, end = _unquote(line, 1, '"')
            if line[end:end + 1] != "=":
                raise ValueError(f"registry value line {line!r}")
            rest = line[end + 1:]
        else:
            raise ValueError(f"registry line {line!r}")
        # Binary data goes on over lines that end with a backslash.
        while rest.startswith("hex") and rest.endswith("\\") and i < len(lines):
            rest = rest[:-1] + lines[i].strip()
            i += 1
        current[name] = _data(rest)
    return keys


def registry(prefix):
    """The registry of a prefix whose server has ended."""
    keys = {}
    for file_name, root in REGISTRY_FILES:
        path = Path(prefix) / file_name
        if path.is_file():
            keys.update(parse_registry_file(path.read_text(encoding="latin-1"), root))
    return keys


# ---- taking one -----------------------------------------------------------------

def take(m):
    """A snapshot of the Machine's prefix. Ends every Wine process of the
    prefix first, so that the server writes the registry out."""
    started = time.monotonic()
    m.shutdown()
    shot = Snapshot(file_tree(m.prefix / "drive_c"), registry(m.prefix))
    shot.seconds = time.monotonic() - started
    m.log(f"snapshot: {len(shot.files)} files and folders, {len(shot.registry)} keys "
          f"in {shot.seconds:.2f} s\n")
    return shot


# ---- what changed -------------------------------------------------------------

@dataclass(frozen=True)
class Churn:
    """Changes that are Wine's own: paths (or keys) that fullmatch `path`,
    case ignored; with `value`, only those values of the matching keys."""
    path: str
    why: str
    value: str = None

    def __post_init__(self):
        object.__setattr__(self, "_path", re.compile(self.path, re.IGNORECASE))
        object.__setattr__(self, "_value",
                           re.compile(self.value, re.IGNORECASE) if self.value is not None
                           else None)

    def covers_path(self, path):
        return self._value is None and self._path.fullmatch(path) is not None

    def covers_value(self, key, name):
        return self._path.fullmatch(key) is not None and \
            (self._value is None or self._value.fullmatch(name) is not None)


_DISPLAY_CLASS = r"HKLM\\System\\CurrentControlSet\\Control\\Class\\"
_ADAPTERS = _DISPLAY_CLASS + r"\{4D36E968-E325-11CE-BFC1-08002BE10318\}"
_MONITORS = _DISPLAY_CLASS + r"\{4D36E96E-E325-11CE-BFC1-08002BE10318\}"

# What Wine changes by itself between two moments of a prefix in which only
# Wine's own programs ran and a setup was started and cancelled at its first
# window, as the scenario snapshot/wine-alone-changes-nothing measures it.
# Each entry is as narrow as the change: anything broader would hide what an
# install leaves behind. Not listed because the snapshot never holds them:
# the keys' "#time=" stamps (skipped by the parser), the prefix's own files
# beside drive_c (the wineserver's lock, .update-timestamp) and the
# volatile keys the server never writes out.
WINE_CHURN = [
    # The display driver registers its adapter again whenever a program of
    # the prefix first opens the screen: it writes the driver's date as a
    # FILETIME of that moment (and the day as text), and its link to the
    # device's own key as a plain value.
    Churn(_ADAPTERS + r"\\\d{4}", value="DriverDate|DriverDateData|SymbolicLinkValue",
          why="display adapter registered again at each start of the screen"),
    # ... and doing so recreates the adapter and monitor class keys without
    # the class names (default values) that wineboot gave them.
    Churn(_ADAPTERS + "|" + _MONITORS, value="",
          why="display device classes recreated without their names"),
    # Wine's driver host (winedevice.exe, whose ntoskrnl.exe faults now and
    # then while the server starts or stops) has Wine's debugger start, and
    # the debugger leaves its console and its own settings. A fault of the
    # setup itself shows in its exit code and its output instead.
    Churn(r"HKCU\\Console(\\.*)?", why="console settings of Wine's debugger"),
    Churn(r"HKCU\\Software\\Wine\\WineDbg(\\.*)?", why="settings of Wine's debugger"),
]


@dataclass
class Diff:
    files_added: dict = field(default_factory=dict)      # path -> Entry
    files_removed: dict = field(default_factory=dict)    # path -> Entry
    files_changed: dict = field(default_factory=dict)    # path -> (before, after)
    keys_added: dict = field(default_factory=dict)       # key -> {name: data}
    keys_removed: dict = field(default_factory=dict)     # key -> {name: data}
    values_added: dict = field(default_factory=dict)     # (key, name) -> data
    values_removed: dict = field(default_factory=dict)   # (key, name) -> data
    values_changed: dict = field(default_factory=dict)   # (key, name) -> (before, after)

    def __bool__(self):
        return any(getattr(self, f) for f in self.__dataclass_fields__)

    def __str__(self):
        if not self:
            return "no changes"
        out = []

        def section(title, items, count=None):
            if items:
                out.append(f"{title} ({len(items) if count is None else count}):")
                out.extend("    " + line for line in items)

        def value(name):
            return "(default)" if name == "" else name

        section("files added", [f"{p}  [{e}]" for p, e in sorted(self.files_added.items())])
        section("files removed", [f"{p}  [{e}]" for p, e in sorted(self.files_removed.items())])
        section("files changed", [f"{p}  [{a}] -> [{b}]"
                                  for p, (a, b) in sorted(self.files_changed.items())])
        for title, keys in (("keys added", self.keys_added), ("keys removed", self.keys_removed)):
            lines = []
            for k, values in sorted(keys.items()):
                lines.append(k)
                lines.extend(f"    {value(n)} = {d}" for n, d in sorted(values.items()))
            section(title, lines, len(keys))
        section("values added", [f"{k} : {value(n)} = {d}"
                                 for (k, n), d in sorted(self.values_added.items())])
        section("values removed", [f"{k} : {value(n)} = {d}"
                                   for (k, n), d in sorted(self.values_removed.items())])
        section("values changed", [f"{k} : {value(n)} = {a} -> {b}"
                                   for (k, n), (a, b) in sorted(self.values_changed.items())])
        return "\n".join(out)


def diff(before, after, ignore=None):
    """What changed from snapshot `before` to `after`, without what `ignore`
    (by default WINE_CHURN) covers."""
    churn = WINE_CHURN if ignore is None else ignore
    d = Diff()

    def path_ok(p):
        return not any(c.covers_path(p) for c in churn)

    def value_ok(k, n):
        return not any(c.covers_value(k, n) for c in churn)

    bf, af = before.files, after.files
    d.files_added = {p: af[p] for p in af.keys() - bf.keys() if path_ok(p)}
    d.files_removed = {p: bf[p] for p in bf.keys() - af.keys() if path_ok(p)}
    d.files_changed = {p: (bf[p], af[p]) for p in bf.keys() & af.keys()
                       if bf[p] != af[p] and path_ok(p)}

    br, ar = before.registry, after.registry
    d.keys_added = {k: {n: v for n, v in ar[k].items() if value_ok(k, n)}
                    for k in ar.keys() - br.keys() if path_ok(k)}
    d.keys_removed = {k: {n: v for n, v in br[k].items() if value_ok(k, n)}
                      for k in br.keys() - ar.keys() if path_ok(k)}
    for k in br.keys() & ar.keys():
        b, a = br[k], ar[k]
        if b == a:
            continue
        for n in a.keys() - b.keys():
            if value_ok(k, n):
                d.values_added[(k, n)] = a[n]
        for n in b.keys() - a.keys():
            if value_ok(k, n):
                d.values_removed[(k, n)] = b[n]
        for n in a.keys() & b.keys():
            if a[n] != b[n] and value_ok(k, n):
                d.values_changed[(k, n)] = (b[n], a[n])
    return d
