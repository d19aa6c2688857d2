"""The install log with what depends on the computer and the moment masked,
as the golden logs keep it (the labels are in tests/golden/install_log_masks.txt,
shared with the native tests)."""
import re
from pathlib import Path

GOLDEN = Path(__file__).resolve().parents[2] / "golden"
_TIME = re.compile(r"^\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{2}:\d{2}( [AP]M)? - ")
# The user's temporary folder, where the uninstaller image waits for its copy.
_TEMP = re.compile(r"\): [^<]*\\(S-Uninstall-|NYXIU\.exe<TO>)")


def _labels():
    lines = (GOLDEN / "install_log_masks.txt").read_text().splitlines()
    return [line for line in lines if line and not line.startswith("#")]


def masked(text):
    """`text` (the log, decoded) with times and measured values masked,
    lines joined with LF."""
    labels = _labels()
    out = []
    for line in text.replace("\r\n", "\n").split("\n"):
        line = _TIME.sub("<time> - ", line)
        line = _TEMP.sub(r"): <temp>\\\1", line)
        for label in labels:
            if line.startswith(label):
                line = label + "<measured>"
        out.append(line)
    return "\n".join(out)


def golden(name):
    return (GOLDEN / name).read_text()
