#!/usr/bin/env python3
"""Runs the end-to-end scenarios of the built x64 setup under Wine64 + Xvfb.

Builds nothing: it takes the win64 build tree holding setup.exe, nyxdriver.exe
and nyxcipher.exe. One template prefix serves the whole run; each scenario
gets its own copy of the prefix, removed again when it passes. Scenarios run
on `-j N` workers at once, each worker with its own Xvfb screen, so that no
scenario sees another one's windows, pointer or keyboard.
Screenshots of the last run stay in <work>/screenshots, logs in <work>/logs.
The last line is "e2e: N passed, N failed, N skipped"; the exit code is 1 when
any failed.
"""
import argparse
import collections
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
from lib.checks import Failure, Skip  # noqa: E402
from lib.registry import SCENARIOS  # noqa: E402
import scenarios  # noqa: E402,F401  (registers the scenarios)

REPO = HERE.parent.parent
SCENARIO_LIMIT_S = 120
PASS, FAIL, SKIP = "PASS", "FAIL", "SKIP"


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
    p.add_argument("-j", dest="jobs", type=int, default=2, metavar="N",
                   help="run N scenarios at once, each worker on its own screen (default 2)")
    p.add_argument("--retries", type=int, default=1, metavar="N",
                   help="run a failed scenario again up to N times in a fresh prefix; one "
                        "that passes then is reported as flaky (default 1)")
    args = p.parse_args()
    if args.jobs < 1:
        p.error("-j needs a number of at least 1")
    return args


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
        print(f"e2e: 0 passed, {len(chosen)} failed, 0 skipped")
        return 1

    work = Path(args.work).resolve()
    shots, logs, prefixes = work / "screenshots", work / "logs", work / "prefixes"
    for folder in (shots, logs):
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)

    signal.signal(signal.SIGTERM, _interrupt)

    workers = min(args.jobs, max(len(chosen), 1))
    screens = [display.Xvfb() for _ in range(workers)]
    runner = None
    run_log = open(logs / "run.log", "w", encoding="utf-8")
    try:
        displays = [screen.start() for screen in screens]
        dsp = displays[0]
        # Servers of an earlier, interrupted run must not outlive it.
        if prefixes.is_dir():
            for old in prefixes.iterdir():
                wine.remove_prefix(old, dsp, run_log.write)
        started = time.monotonic()
        if workers == 1:
            print(f"e2e: display {dsp}; preparing the template prefix...", flush=True)
        else:
            print(f"e2e: {workers} workers on displays {' '.join(displays)}; "
                  "preparing the template prefix...", flush=True)
        template = wine.make_template(work / "prefix-template", dsp, run_log.write,
                                      reuse=args.reuse_template)
        print(f"e2e: template ready in {time.monotonic() - started:.1f} s", flush=True)

        runner = Runner(chosen, template, prefixes, args, shots, logs)
        runner.run(displays)
    except KeyboardInterrupt:
        print("e2e: interrupted", flush=True)
        if runner:
            runner.interrupt()
    except Exception:
        print("e2e: harness error\n" + traceback.format_exc(), flush=True)
        if runner:
            runner.interrupt()
    finally:
        if screens[0].display:
            wine.stop_wineserver(work / "prefix-template", screens[0].display, run_log.write)
        for screen in screens:
            screen.stop()
        run_log.close()
    passed = runner.passed if runner else 0
    failed = runner.failed if runner else 0
    skipped = runner.skipped if runner else 0
    if not runner or runner.broken:
        failed += 1
    if runner and workers > 1 and runner.failed:
        # Results came in the order the scenarios ended; the failures again,
        # in the scenarios' own order.
        print("e2e: failed:")
        for name in runner.failed_names():
            print(f"    {name}")
    if runner and runner.flaky:
        print("e2e: flaky (failed, then passed in a fresh prefix):")
        for name, first in runner.flaky:
            print(f"    {name}: {first}")
    print(f"e2e: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


class Runner:
    """Hands the chosen scenarios, in their order, to one thread per screen;
    prints each result as it comes."""

    def __init__(self, chosen, template, prefixes, args, shots, logs):
        self.chosen = chosen
        self.pending = collections.deque(chosen)
        self.template, self.prefixes, self.args = template, prefixes, args
        self.shots, self.logs = shots, logs
        self.lock = threading.Lock()
        self.results = {}           # name -> PASS, FAIL or SKIP
        self.flaky = []             # passed only on a later try, with the first failure
        self.machines = {}          # worker -> the Machine it is running
        self.stopping = threading.Event()
        self.broken = False         # interrupted, or a worker failed outside a scenario
        self.threads = []

    def _count(self, outcome):
        return sum(1 for o in self.results.values() if o == outcome)

    @property
    def passed(self):
        return self._count(PASS)

    @property
    def failed(self):
        return self._count(FAIL)

    @property
    def skipped(self):
        return self._count(SKIP)

    def failed_names(self):
        return [name for name, _ in self.chosen if self.results.get(name) == FAIL]

    def run(self, displays):
        self.threads = [threading.Thread(target=self._work, args=(i, dsp), daemon=True)
                        for i, dsp in enumerate(displays)]
        for t in self.threads:
            t.start()
        # Joined with a timeout so that Ctrl+C and SIGTERM reach this thread.
        while any(t.is_alive() for t in self.threads):
            for t in self.threads:
                t.join(timeout=0.5)

    def _next(self):
        with self.lock:
            if self.stopping.is_set() or not self.pending:
                return None
            return self.pending.popleft()

    def _work(self, worker, dsp):
        try:
            while True:
                item = self._next()
                if item is None:
                    return
                name, function = item
                outcome, seconds, message = run_one(
                    name, function, self.template, self.prefixes / stem(name), dsp,
                    self.args, self.shots, self.logs,
                    on_machine=lambda m: self._running(worker, m))
                # Wine under load now and then loses a window or a process;
                # a scenario that fails runs again in a fresh prefix, and one
                # that then passes is named as flaky in the summary.
                for attempt in range(1, self.args.retries + 1):
                    if outcome != FAIL or self.stopping.is_set():
                        break
                    first = message
                    kept = self.logs / f"{stem(name)}.log"
                    if kept.exists():
                        kept.replace(self.logs / f"{stem(name)}-try{attempt}.log")
                    print(f"AGAIN {name}: failed on try {attempt}:\n    " +
                          message.strip().replace("\n", "\n    "), flush=True)
                    outcome, seconds, message = run_one(
                        name, function, self.template,
                        self.prefixes / f"{stem(name)}-try{attempt + 1}", dsp,
                        self.args, self.shots, self.logs,
                        on_machine=lambda m: self._running(worker, m))
                    if outcome == PASS:
                        with self.lock:
                            lines = first.strip().splitlines()
                            self.flaky.append(
                                (name, lines[-1] if lines[0].startswith("Traceback") else lines[0]))
                with self.lock:
                    self.machines.pop(worker, None)
                    if self.stopping.is_set():
                        return  # the run was interrupted: this result means nothing
                    self.results[name] = outcome
                    if outcome == PASS:
                        print(f"PASS {name} ({seconds:.1f} s)", flush=True)
                    elif outcome == SKIP:
                        print(f"SKIP {name}: {message.strip()}", flush=True)
                    else:
                        print(f"FAIL {name} ({seconds:.1f} s)\n    " +
                              message.strip().replace("\n", "\n    "), flush=True)
        except Exception:
            with self.lock:
                self.broken = True
                print(f"e2e: harness error in worker {worker + 1}\n" + traceback.format_exc(),
                      flush=True)

    def _running(self, worker, machine):
        with self.lock:
            self.machines[worker] = machine
            late = self.stopping.is_set()
        if late:
            machine.abort()

    def interrupt(self):
        """Stops the scenarios that run now and starts no more; waits for the
        workers to clean up their prefixes."""
        with self.lock:
            self.broken = True
            self.stopping.set()
            running = list(self.machines.values())
        for machine in running:
            machine.abort()
        deadline = time.monotonic() + 120
        for t in self.threads:
            try:
                t.join(timeout=max(deadline - time.monotonic(), 0))
            except KeyboardInterrupt:
                return


def run_one(name, function, template, prefix, dsp, args, shots, logs, on_machine=None):
    """Runs one scenario on a fresh copy of the template: (PASS, FAIL or
    SKIP, seconds, message)."""
    started = time.monotonic()
    log_file = open(logs / f"{stem(name)}.log", "w", encoding="utf-8")
    machine, ok, skipped, message = None, False, False, ""
    watchdog, stopped = None, threading.Event()

    def stop_scenario():
        # Whatever hangs, ending the prefix's processes unblocks every wait.
        stopped.set()
        machine.abort()

    try:
        machine = wine.Machine(template, prefix, dsp, args.build, shots, stem(name),
                               log_file.write)
        if on_machine:
            on_machine(machine)
        watchdog = threading.Timer(SCENARIO_LIMIT_S, stop_scenario)
        watchdog.daemon = True
        watchdog.start()
        function(machine)
        ok = not stopped.is_set()
    except Skip as e:
        ok = skipped = not stopped.is_set()
        message = str(e)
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
        outcome = SKIP if skipped and ok else PASS if ok else FAIL
        log_file.write(f"\nresult: {outcome.lower()}\n{message}\n")
        log_file.close()
    return outcome, time.monotonic() - started, message


if __name__ == "__main__":
    sys.exit(main())
