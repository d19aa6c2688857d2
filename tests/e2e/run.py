#!/usr/bin/env python3
"""Runs the end-to-end scenarios of the built x64 setup under Wine64 + Xvfb.

Builds nothing: it takes the win64 build tree holding setup.exe, nyxdriver.exe
and nyxcipher.exe. One Xvfb and one template prefix serve the whole run; each
scenario gets its own copy of the prefix, removed again when it passes.
Screenshots of the last run stay in <work>/screenshots, logs in <work>/logs.
The last line is "e2e: N passed, N failed"; the exit code is 1 when any failed.
"""
import argparse
import shutil
import signal
import sys
import threading
import time
import traceback
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from lib import display, wine  # noqa: E402
from lib.checks import Failure  # noqa: E402
from lib.registry import SCENARIOS  # noqa: E402
import scenarios  # noqa: E402,F401  (registers the scenarios)

REPO = HERE.parent.parent
SCENARIO_LIMIT_S = 120


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build", nargs="?", default=str(REPO / "build" / "win64"),
                   help="folder with setup.exe, nyxdriver.exe, nyxcipher.exe")
    p.add_argument("--work", default=str(REPO / "build" / "e2e"),
                   help="folder for prefixes, screenshots and logs")
    p.add_argument("-k", dest="patterns", action="append", default=[],
                   help="run only scenarios whose name contains this text (repeatable)")
    p.add_argument("--list", action="store_true", help="list the scenarios and stop")
    p.add_argument("--reuse-template", action="store_true",
                   help="keep a complete template prefix from an earlier run")
    p.add_argument("--keep-prefixes", action="store_true",
                   help="keep every scenario's prefix (failed ones are always kept)")
    return p.parse_args()


def _interrupt(signum, frame):
    # SIGTERM ends the run through the same clean-up as Ctrl+C.
    raise KeyboardInterrupt


def stem(name):
    return name.replace("/", "_")


def main():
    args = parse_args()
    chosen = [(n, f) for n, f in SCENARIOS
              if not args.patterns or any(p in n for p in args.patterns)]
    if args.list:
        for name, _ in chosen:
            print(name)
        return 0

    args.build = str(Path(args.build).resolve())
    missing = [n for n in ("setup.exe", "nyxdriver.exe") if not (Path(args.build) / n).is_file()]
    if missing:
        print(f"e2e: {' and '.join(missing)} missing in {args.build}; build the win64 tree first")
        print(f"e2e: 0 passed, {len(chosen)} failed")
        return 1

    work = Path(args.work).resolve()
    shots, logs, prefixes = work / "screenshots", work / "logs", work / "prefixes"
    for folder in (shots, logs):
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)

    signal.signal(signal.SIGTERM, _interrupt)

    xvfb = display.Xvfb()
    passed, failed = 0, 0
    run_log = open(logs / "run.log", "w", encoding="utf-8")
    try:
        dsp = xvfb.start()
        # Servers of an earlier, interrupted run must not outlive it.
        if prefixes.is_dir():
            for old in prefixes.iterdir():
                wine.remove_prefix(old, dsp, run_log.write)
        started = time.monotonic()
        print(f"e2e: display {dsp}; preparing the template prefix...", flush=True)
        template = wine.make_template(work / "prefix-template", dsp, run_log.write,
                                      reuse=args.reuse_template)
        print(f"e2e: template ready in {time.monotonic() - started:.1f} s", flush=True)

        for name, function in chosen:
            ok, seconds, message = run_one(name, function, template, prefixes / stem(name),
                                           dsp, args, shots, logs)
            if ok:
                passed += 1
                print(f"PASS {name} ({seconds:.1f} s)", flush=True)
            else:
                failed += 1
                print(f"FAIL {name} ({seconds:.1f} s)\n    " +
                      message.strip().replace("\n", "\n    "), flush=True)
    except KeyboardInterrupt:
        print("e2e: interrupted", flush=True)
        failed += 1
    except Exception:
        print("e2e: harness error\n" + traceback.format_exc(), flush=True)
        failed += 1
    finally:
        if xvfb.display:
            wine.stop_wineserver(work / "prefix-template", xvfb.display, run_log.write)
        xvfb.stop()
        run_log.close()
    print(f"e2e: {passed} passed, {failed} failed")
    return 1 if failed else 0


def run_one(name, function, template, prefix, dsp, args, shots, logs):
    started = time.monotonic()
    log_file = open(logs / f"{stem(name)}.log", "w", encoding="utf-8")
    machine, ok, message = None, False, ""
    watchdog, stopped = None, threading.Event()

    def stop_scenario():
        # Whatever hangs, ending the prefix's processes unblocks every wait.
        stopped.set()
        machine.kill_now()

    try:
        machine = wine.Machine(template, prefix, dsp, args.build, shots, stem(name),
                               log_file.write)
        watchdog = threading.Timer(SCENARIO_LIMIT_S, stop_scenario)
        watchdog.daemon = True
        watchdog.start()
        function(machine)
        ok = not stopped.is_set()
    except Failure as e:
        message = str(e)
    except Exception:
        message = traceback.format_exc()
    finally:
        if watchdog:
            watchdog.cancel()
        if stopped.is_set():
            ok = False
            message = f"stopped after {SCENARIO_LIMIT_S} s\n{message}"
        if machine:
            if not ok:
                try:
                    machine.screenshot("failure")
                except Exception:
                    pass
            machine.shutdown()
            if ok and not args.keep_prefixes:
                machine.remove()
            elif not ok:
                message += f"\n(prefix kept: {prefix}; log: {logs / (stem(name) + '.log')})"
        log_file.write(f"\nresult: {'pass' if ok else 'fail'}\n{message}\n")
        log_file.close()
    return ok, time.monotonic() - started, message


if __name__ == "__main__":
    sys.exit(main())
