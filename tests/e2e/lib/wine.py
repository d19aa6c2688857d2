"""Wine prefixes for the scenarios: one template made per run, one clean copy
per scenario, each with its own wineserver that is shut down at the end.

Programs run inside a Wine virtual desktop so that windows get title bars in
screenshots. The desktop is set in the template's registry (the same setting
as "emulate a virtual desktop") rather than through an `explorer /desktop=`
wrapper: every program of the prefix, the driver included, then shares one
desktop, and `wine64` still hands back the program's own stdout and exit code.
"""
import os
import shutil
import time
from pathlib import Path, PureWindowsPath

from . import display, proc
from .checks import Failure
from .driver import Driver, Window

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
DESKTOP_NAME = "nyx"
DESKTOP_SIZE = f"{display.WIDTH}x{display.HEIGHT}"
TEMPLATE_MARK = ".nyx-e2e-template"
WINE_MARLETT = Path("/usr/share/wine/fonts/marlett.ttf")
# Definitions and status files are single-byte text in the ANSI code page,
# which is 1252 in these prefixes.
ANSI = "cp1252"


def text_file(lines):
    """Bytes of a text file as Windows programs write it: ANSI, each line
    ended by CR LF."""
    return "".join(line + "\r\n" for line in lines).encode(ANSI)


def wine_env(prefix, display_name):
    # Inherited WINE* or locale settings (another prefix, another server,
    # another code page) must not leak into a scenario.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("WINE", "LC_")) and k != "LANG"}
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", DISPLAY=display_name,
               LC_ALL="C.UTF-8",
               # No Mono or Gecko install dialogs, in wineboot or later; and
               # no Linux menu entries or desktop files for the links a setup
               # makes.
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    return env


def stop_wineserver(prefix, display_name, log=None):
    """Ends every Wine process of `prefix` and waits for its server to go."""
    if not Path(prefix).is_dir():
        return
    env = wine_env(prefix, display_name)
    try:
        proc.run([WINESERVER, "-k"], timeout=20, env=env, log=log)
        proc.run([WINESERVER, "-w"], timeout=30, env=env, log=log)
    except proc.Timeout:
        pass


def remove_prefix(path, display_name, log=None):
    path = Path(path)
    if path.exists():
        stop_wineserver(path, display_name, log)
        shutil.rmtree(path, ignore_errors=True)


def detach_home_links(prefix):
    """Wine makes the user's Desktop, Documents and other shell folders
    symbolic links into the Linux home; a setup that writes there (a desktop
    link) would write into the host. Each becomes a real, empty folder."""
    users = Path(prefix) / "drive_c" / "users"
    if not users.is_dir():
        return
    for user in users.iterdir():
        if not user.is_dir() or user.is_symlink():
            continue
        for entry in user.iterdir():
            if entry.is_symlink():
                entry.unlink()
                entry.mkdir()


def make_template(path, display_name, log, reuse=False):
    """A booted prefix with the virtual desktop set; nothing of it runs after."""
    path = Path(path)
    if reuse and (path / TEMPLATE_MARK).exists():
        return path
    remove_prefix(path, display_name, log)
    path.parent.mkdir(parents=True, exist_ok=True)
    env = wine_env(path, display_name)

    def must(cmd, timeout):
        result = proc.run(cmd, timeout=timeout, env=env, log=log)
        if result.returncode != 0:
            raise RuntimeError("template prefix: " + result.describe())

    must([WINE, "wineboot", "-i"], 240)
    must([WINESERVER, "-w"], 120)
    must([WINE, "reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop",
          "/d", DESKTOP_NAME, "/f"], 60)
    must([WINE, "reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", DESKTOP_NAME,
          "/d", DESKTOP_SIZE, "/f"], 60)
    must([WINESERVER, "-w"], 60)
    # Wine draws the title-bar buttons with Marlett; Debian's wine64 does not
    # find its own copy, and the close box would show as a letter "r".
    fonts = path / "drive_c" / "windows" / "Fonts"
    if WINE_MARLETT.is_file() and fonts.is_dir():
        shutil.copy(WINE_MARLETT, fonts / WINE_MARLETT.name)
    (path / TEMPLATE_MARK).write_text("complete\n")
    return path


class Machine:
    """One scenario's clean Windows computer: a copy of the template prefix."""

    def __init__(self, template, prefix, display_name, build_dir, shots_dir, shot_stem, log):
        self.prefix = Path(prefix)
        self.display = display_name
        self.build_dir = Path(build_dir)
        self.shots_dir = Path(shots_dir)
        self.shot_stem = shot_stem
        self.log = log
        self.env = wine_env(self.prefix, display_name)
        self.background = []
        self.aborted = False
        remove_prefix(self.prefix, display_name, log)
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        result = proc.run(["cp", "-a", str(template), str(self.prefix)], timeout=180, log=log)
        if result.returncode != 0:
            raise RuntimeError("cannot copy the template prefix: " + result.stderr)
        (self.prefix / TEMPLATE_MARK).unlink(missing_ok=True)
        detach_home_links(self.prefix)
        self.driver = Driver(self, self.built("nyxdriver.exe"))

    # ---- files -------------------------------------------------------------

    def built(self, name):
        """Host path of a program of the build tree; a scenario fails clearly
        when it is missing."""
        path = self.build_dir / name
        if not path.is_file():
            raise Failure(f"{name} is missing in {self.build_dir}")
        return path

    def host_path(self, win_path):
        """Host path of a path on drive C:, matching existing names without
        regard to case as Windows does."""
        p = PureWindowsPath(win_path)
        if p.drive.upper() != "C:":
            raise ValueError(f"only drive C: is mapped: {win_path}")
        current = self.prefix / "drive_c"
        for part in p.parts[1:]:
            exact = current / part
            if not exact.exists() and current.is_dir():
                for entry in current.iterdir():
                    if entry.name.lower() == part.lower():
                        exact = entry
                        break
            current = exact
        return current

    def exists(self, win_path):
        return self.host_path(win_path).exists()

    def write_bytes(self, win_path, data):
        path = self.host_path(win_path)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)

    def write_lines(self, win_path, lines):
        self.write_bytes(win_path, text_file(lines))

    def copy_in(self, host_file, win_path):
        self.write_bytes(win_path, Path(host_file).read_bytes())

    def read_bytes(self, win_path):
        path = self.host_path(win_path)
        if not path.is_file():
            raise Failure(f"{win_path} was not written")
        return path.read_bytes()

    # ---- programs ----------------------------------------------------------

    def wine(self, program, *args, timeout=60):
        self._check_aborted()
        return proc.run([WINE, str(program), *map(str, args)], timeout=timeout, env=self.env,
                        log=self.log)

    def must(self, program, *args, timeout=60):
        result = self.wine(program, *args, timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"{Path(str(program)).name} failed:\n{result.describe()}")
        return result

    def reg_add(self, key, view):
        """Creates a registry key in the 32- or 64-bit view."""
        self.must("reg", "add", key, f"/reg:{view}", "/f")

    def set_dpi(self, dpi):
        """The screen's dots per inch for the programs started from now on
        (the user's LogPixels setting, as the display settings write it)."""
        self.must("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                  "/t", "REG_DWORD", "/d", str(dpi), "/f")

    def start(self, exe_win, args="", cwd_win="C:\\", limit_s=120, watch_windows=False):
        """Starts a Windows program through the driver, which reports the
        program's own exit code; `limit_s` is only the last-resort stop.
        `watch_windows`: the driver looks at the screen all the while and
        reports every window that appears (ProgramRun.windows_shown)."""
        self._check_aborted()
        cmd = [WINE, str(self.driver.exe), "run", "--timeout", str(limit_s * 1000),
               "--cwd", cwd_win] + (["--watch-windows"] if watch_windows else []) + \
              [exe_win] + ([args] if args else [])
        run = ProgramRun(self, proc.Background(cmd, env=self.env, log=self.log), exe_win, args)
        self.background.append(run.bg)
        return run

    # ---- pictures ----------------------------------------------------------

    def screenshot(self, name, window=None):
        """The screen (the virtual desktop fills it) and, given a window, that
        window cut out of it."""
        time.sleep(0.5)  # let the window finish painting
        path = self.shots_dir / f"{self.shot_stem}-{name}.png"
        display.screenshot(self.display, path, self._crop(window), log=self.log)
        return path

    def record_screen(self, name):
        """Starts saving the screen again and again (display.Recording) into
        a folder beside the screenshots."""
        return display.Recording(self.display, self.shots_dir / f"{self.shot_stem}-{name}")

    def keep_frame(self, frame, name, window=None):
        """Files a frame of a recording as screenshot `name`, as screenshot()
        would have saved it."""
        path = self.shots_dir / f"{self.shot_stem}-{name}.png"
        shutil.copy(frame, path)
        crop = self._crop(window)
        if crop:
            display.cut_out(path, crop, log=self.log)
        return path

    @staticmethod
    def _crop(window):
        if window is None:
            return None
        r = window.rect
        left, top = max(r.left, 0), max(r.top, 0)
        return (left, top, min(r.right, display.WIDTH) - left,
                min(r.bottom, display.HEIGHT) - top)

    # ---- the end -----------------------------------------------------------

    def shutdown(self):
        for bg in self.background:
            bg.kill()
        stop_wineserver(self.prefix, self.display, self.log)
        for bg in self.background:
            bg.kill()

    def kill_now(self):
        """Watchdog path: from another thread, end every process of the prefix."""
        try:
            proc.run([WINESERVER, "-k"], timeout=20, env=self.env)
        except proc.Timeout:
            pass

    def abort(self):
        """From another thread: ends every process of the prefix and fails the
        scenario's next Wine program at once, rather than letting it start a
        new server in the prefix and wait out its own timeouts."""
        self.aborted = True
        self.kill_now()

    def _check_aborted(self):
        if self.aborted:
            raise Failure("the scenario was stopped")

    def remove(self):
        remove_prefix(self.prefix, self.display, self.log)


class ProgramRun:
    """A Windows program started by Machine.start."""

    def __init__(self, machine, bg, exe_win, args):
        self.machine = machine
        self.bg = bg
        self.what = f"{exe_win} {args}".strip()
        self.stdout = ""

    def exit_code(self, timeout_s=20):
        """Waits for the program to end by itself and returns its exit code.
        When it does not end, the failure names the windows left open."""
        if not proc.wait_until(lambda: not self.bg.running(), timeout_s):
            try:
                left = [w.text or f"<{w.cls}>" for w in self.machine.driver.windows()]
            except Failure as e:
                left = [f"(cannot list windows: {e})"]
            try:
                self.machine.screenshot("still-running")
            except Exception:
                pass
            self.bg.kill()
            raise Failure(f"{self.what} still running after {timeout_s} s; "
                          f"windows open: {left}")
        result = self.bg.finish(timeout=5)
        self.stdout = result.stdout
        for line in result.stdout.splitlines():
            if line.startswith("exit-code="):
                return int(line.split("=", 1)[1])
        raise Failure(f"{self.what}: no exit code\n{result.describe()}")

    def windows_shown(self):
        """After exit_code(), for a run started with watch_windows: the
        windows that appeared while it ran, and how often the driver looked."""
        shown = [Window.parse(line.split("\t", 1)[1]) for line in self.stdout.splitlines()
                 if line.startswith("shown\t")]
        looks = [int(line.split("=", 1)[1]) for line in self.stdout.splitlines()
                 if line.startswith("looks=")]
        return shown, (looks[0] if looks else 0)
