"""The folder tree of the folder selection window as the real tree control
draws it, through nyxfoldertree.exe (see tests/e2e/tools/nyxfoldertree.cpp):
shown at a folder, the user's clicks on other folders, the order and choice
of the folders it lists, and a reload at another folder."""
from lib import proc, wine
from lib.checks import Failure, check, check_equal
from lib.registry import scenario

TOOLS = "C:\\tools"
TOOL = TOOLS + "\\nyxfoldertree.exe"
CAPTION = "Folder tree"
TREE = "#100"
# Folders of our own, in the order the tree must show them (numbers by
# value); a hidden one stays out.
SAMPLE = "C:\\tree-test"
SHOWN = ["Alpha", "beta", "folder2", "folder10"]
HIDDEN = ".hidden"


def drive_c_item(items):
    """The text of drive C's root item, e.g. "Local Disk (C:)"."""
    roots = [i.path for i in items if "\\" not in i.path]
    for root in roots:
        if "(C:)" in root:
            return root
    raise Failure(f"no item for drive C among the roots {roots}")


def selected(items):
    chosen = [i.path for i in items if i.selected]
    check_equal(len(chosen), 1, f"selected items in {chosen}")
    return chosen[0]


def children(items, parent):
    prefix = parent + "\\"
    return [i.path[len(prefix):] for i in items
            if i.path.startswith(prefix) and "\\" not in i.path[len(prefix):]]


@scenario("windows/folder-tree")
def folder_tree(m):
    m.copy_in(m.built("nyxfoldertree.exe"), TOOL)
    for name in SHOWN + [HIDDEN]:
        m.host_path(f"{SAMPLE}\\{name}\\inner").mkdir(parents=True)
    run = proc.Background([wine.WINE, TOOL, "C:\\windows\\system32", f"{SAMPLE}\\beta\\missing"],
                          env=m.env, log=m.log)
    m.background.append(run)
    window = m.driver.wait_window(CAPTION)
    # 409 x 171 pixels inside at 96 DPI: the tree, the button and margins.
    check(abs(window.client_width - 409) <= 1 and abs(window.client_height - 171) <= 1,
          f"inside of the window at 96 DPI: {window.client_width} x {window.client_height}")

    items = m.driver.tree(CAPTION, TREE)
    c = drive_c_item(items)
    check_equal(selected(items), f"{c}\\windows\\system32", "selected at the start")
    check("windows" in children(items, c), f"drive C's folders: {children(items, c)}")
    m.screenshot("folder-tree-start", window)

    m.driver.tree_click(CAPTION, TREE, f"{c}\\windows\\Fonts")
    proc.wait_until(lambda: selected(m.driver.tree(CAPTION, TREE)).endswith("Fonts"), 5)
    m.driver.tree_click(CAPTION, TREE, f"{c}\\tree-test\\folder10")
    proc.wait_until(lambda: selected(m.driver.tree(CAPTION, TREE)).endswith("folder10"), 5)
    items = m.driver.tree(CAPTION, TREE)
    check_equal(selected(items), f"{c}\\tree-test\\folder10", "selected after the clicks")
    check_equal(children(items, f"{c}\\tree-test"), SHOWN, "folders of the sample")
    m.screenshot("folder-tree-clicked", window)

    # The reload shows the deepest level of the path that exists.
    m.driver.click(CAPTION, "Reload")
    proc.wait_until(lambda: selected(m.driver.tree(CAPTION, TREE)).endswith("beta"), 5)
    items = m.driver.tree(CAPTION, TREE)
    check_equal(selected(items), f"{c}\\tree-test\\beta", "selected after the reload")
    check(not any(i.expanded for i in items if i.path.startswith(f"{c}\\windows")),
          "the reload closes the branches off its way")
    m.screenshot("folder-tree-reloaded", window)

    m.driver.close(CAPTION)
    result = run.finish(timeout=20)
    check_equal(result.returncode, 0, "exit code of nyxfoldertree")
    # Only the user's selections are reported, not the program's own.
    check_equal(result.stdout.splitlines(), [
        "start\tC:\\windows\\system32",
        "selected\tC:\\windows\\Fonts",
        "selected\tC:\\tree-test\\folder10",
        "reloaded\tC:\\tree-test\\beta",
    ], "lines printed by nyxfoldertree")
