"""The host side of nyxdriver.exe: runs it in a scenario's prefix and parses
what it prints."""
from dataclasses import dataclass

from .checks import Failure

_UNESCAPE = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}


def _unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append(_UNESCAPE.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _fields(line):
    kind, *rest = line.split("\t")
    fields = {"kind": kind}
    for item in rest:
        key, _, value = item.partition("=")
        fields[key] = _unescape(value)
    return fields


def _ints(text):
    return tuple(int(n) for n in text.split(","))


@dataclass
class Rect:
    left: int
    top: int
    width: int
    height: int

    @property
    def right(self):
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    @property
    def centre_x(self):
        return self.left + self.width / 2

    @property
    def centre_y(self):
        return self.top + self.height / 2


@dataclass
class Window:
    cls: str
    name: str           # the setup's name of the window ("" for others)
    text: str
    rect: Rect          # on the screen
    client_width: int
    client_height: int

    @staticmethod
    def parse(line):
        f = _fields(line)
        cw, ch = _ints(f["client"])
        return Window(f["class"], f.get("name", ""), f["text"], Rect(*_ints(f["rect"])), cw, ch)


@dataclass
class Control:
    cls: str
    id: int
    name: str           # the setup's name of the control ("" for others)
    text: str
    visible: bool
    enabled: bool
    checked: str        # "-" when the control cannot be checked
    rect: Rect          # in the window's client area

    @staticmethod
    def parse(line):
        f = _fields(line)
        return Control(f["class"], int(f["id"]), f.get("name", ""), f["text"], f["visible"] == "1",
                       f["enabled"] == "1", f["checked"], Rect(*_ints(f["rect"])))

    @property
    def plain_text(self):
        """The text as the user reads it, without '&' accelerator marks."""
        return self.text.replace("&&", "\0").replace("&", "").replace("\0", "&")


@dataclass
class TreeItem:
    path: str           # the item texts from the root down, joined by "\\"
    selected: bool
    expanded: bool

    @staticmethod
    def parse(line):
        f = _fields(line)
        return TreeItem(f["path"], f["selected"] == "1", f["expanded"] == "1")


class Driver:
    def __init__(self, machine, exe):
        self.machine = machine
        self.exe = exe

    def _call(self, *args, timeout_s=30):
        result = self.machine.wine(self.exe, *args, timeout=timeout_s)
        if result.returncode != 0:
            raise Failure(result.stderr.strip() or f"nyxdriver {args[0]} failed "
                                                    f"({result.returncode})")
        return result.stdout

    def windows(self):
        return [Window.parse(l) for l in self._call("windows").splitlines() if l]

    def wait_window(self, caption, timeout_ms=15000):
        lines = self._call("wait-window", caption, str(timeout_ms),
                           timeout_s=timeout_ms / 1000 + 20).splitlines()
        if not lines:
            raise Failure(f"nyxdriver wait-window {caption!r} ended without an answer")
        return Window.parse(lines[0])

    def wait_gone(self, caption, timeout_ms=10000):
        self._call("wait-gone", caption, str(timeout_ms), timeout_s=timeout_ms / 1000 + 20)

    def list(self, caption):
        lines = [l for l in self._call("list", caption).splitlines() if l]
        return Window.parse(lines[0]), [Control.parse(l) for l in lines[1:]]

    def click(self, caption, control):
        self._call("click", caption, control)

    def type(self, caption, control, text):
        self._call("type", caption, control, text)

    def read(self, caption, control):
        return self._call("read", caption, control)

    def close(self, caption):
        self._call("close", caption)

    def tree(self, caption, control):
        """The items a tree view holds, in order, parents before children."""
        return [TreeItem.parse(l) for l in self._call("tree", caption, control).splitlines() if l]

    def tree_click(self, caption, control, item):
        """Clicks tree item `item` (texts joined by "\\"), opening its parents."""
        self._call("tree-click", caption, control, item)
