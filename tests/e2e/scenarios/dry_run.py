"""The dry run and the install record under Wine: "/PLAN=<file>" writes the
plan and changes nothing else in the prefix (file tree and registry compared
before and after), and the real install of the same distribution then does,
file by file, what the plan said: its record (the JSON Lines file beside the
log) shows each file with the plan's action and outcome, and the plan's
links, registry statements and Add/Remove entry.
"""
import json

from lib import setup_windows, snapshot
from lib.checks import Failure, check, check_equal
from lib.registry import scenario

DIST = "C:\\dist"
SETUP = DIST + "\\setup.exe"
TARGET = "C:\\Program Files\\Plan App"
SHARED = "C:\\users\\Public\\Plan"
PLAN = "C:\\out\\plan.json"
RECORD = DIST + "\\Install Log-PlanApp.jsonl"
CU_KEY = "HKEY_CURRENT_USER\\Software\\NYX Plan Test"


def distribution(m):
    m.copy_in(m.built("setup.exe"), SETUP)
    files = {"app.exe": b"MZ plan app", "readme.txt": b"read me", "docs\\guide.txt": b"guide",
             "docs\\faq.txt": b"faq", "shared.txt": b"new shared", "settings.ini": b"new settings"}
    for name, data in files.items():
        m.write_bytes(DIST + "\\" + name, data)
    # A shared file the install replaces after a backup, and the user's
    # settings it keeps.
    m.write_bytes(SHARED + "\\shared.txt", b"old shared")
    m.write_bytes(SHARED + "\\settings.ini", b"the user's settings")
    m.write_bytes("C:\\out\\.keep", b"")
    m.write_lines(DIST + "\\NYXset.dat", [
        "<PROGRAMINFO>", "NAME:Plan App", "VERSION:1.0", "UNINSTALLSUPPORT:1",
        "INITIALBASEPATH:C:\\Program Files", "INITIALFOLDER:Plan App", "</PROGRAMINFO>",
        "<GUI>", "GUITYPE:CLASSIC", "</GUI>",
        "<MISCELLANEOUS>", "KEEPLOGFILE:1", "</MISCELLANEOUS>",
        "<INSTALL>", "app.exe<TO><PROGRAMFOLDER>\\app.exe", "readme.txt<TO><PROGRAMFOLDER>",
        "docs\\*.*<TO><PROGRAMFOLDER>\\docs",
        "OVERWRITE:1", "shared.txt<TO>" + SHARED + "\\shared.txt",
        "OVERWRITE:0", "settings.ini<TO>" + SHARED + "\\settings.ini", "</INSTALL>",
        "<LINKS>", "<PROGRAMFOLDER>\\app.exe<LOCATION>PROGRAMSUSER<NAME>Plan App", "</LINKS>",
        "<REGISTRY>", f"SETKEYVALUE:{CU_KEY}<VALUE>Folder<TO><PROGRAMFOLDER>", "</REGISTRY>"])
    m.write_bytes(DIST + "\\bp-nyxsetflag.dat", b"")


def fates(actions):
    """(step, action, path or key, outcome) of each action, paths without case."""
    return sorted((a["step"], a["action"], (a.get("path") or a.get("key", "")).lower(),
                   a["outcome"]) for a in actions)


@scenario("plan/dry-run-changes-nothing-and-the-install-follows-it")
def dry_run(m):
    distribution(m)
    before = snapshot.take(m)
    run = m.start(SETUP, f"/PLAN={PLAN}", cwd_win=DIST)
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of the dry run")
    after = snapshot.take(m)
    changes = snapshot.diff(before, after)
    check_equal(set(changes.files_added), {PLAN}, f"the files the dry run added:\n{changes}")
    for part in ("files_removed", "files_changed", "keys_added", "keys_removed",
                 "values_added", "values_removed", "values_changed"):
        check(not getattr(changes, part), f"the dry run changed the prefix:\n{changes}")

    plan = json.loads(m.read_bytes(PLAN).decode("utf-8"))
    m.log("the plan:\n" + json.dumps(plan, indent=1) + "\n")
    check_equal((plan["outcome"], plan["folder"].lower()), ("install", TARGET.lower()),
                "the plan's outcome and folder")
    planned = {a["path"].lower(): a["action"] for a in plan["files"]}
    for path, action in ((TARGET + "\\app.exe", "new"), (TARGET + "\\docs\\faq.txt", "new"),
                         (SHARED + "\\shared.txt", "backup-replace"),
                         (SHARED + "\\settings.ini", "keep"),
                         (TARGET + "\\Uninstall-PlanApp.exe", "new")):
        check_equal(planned.get(path.lower()), action, f"the plan's action for {path}")
    check_equal([f["path"].lower() for f in plan["folders"]],
                [TARGET.lower(), TARGET.lower() + "\\docs"], "the folders the plan makes")
    check(plan["disk"]["needed"] > 0 and plan["disk"]["free"] > 0, f"disk: {plan['disk']}")

    run = m.start(SETUP, cwd_win=DIST)
    window = setup_windows.wait_install_window(m, run)
    check_equal(setup_windows.install_now(m, run, window.text), "installed", "end of the install")
    check_equal(run.exit_code(timeout_s=60), 0, "exit code of the install")
    record = [json.loads(line) for line in m.read_bytes(RECORD).decode("utf-8").splitlines()]
    m.log("the record:\n" + "\n".join(json.dumps(r) for r in record) + "\n")
    for line in record:
        check(set(line) >= {"time", "step", "action", "outcome", "error", "text"},
              f"a record line lacks members: {line}")
    done = [r for r in record if r["step"] == "install"]
    check_equal([r["action"] for r in done], ["begin", "complete"], "the install's own lines")

    def compare(step, planned_actions):
        got = fates(r for r in record if r["step"] == step)
        want = fates(planned_actions)
        if got != want:
            raise Failure(f"{step}: the install did\n    {got}\nthe plan said\n    {want}")

    compare("file", plan["files"])
    compare("folder", plan["folders"])
    compare("link", plan["links"])
    compare("registry", plan["registry"])
    compare("addremove", [plan["addremove"]])
    check_equal(m.read_bytes(SHARED + "\\settings.ini"), b"the user's settings",
                "the user's settings the install kept")
