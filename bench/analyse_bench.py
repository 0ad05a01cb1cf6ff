#!/usr/bin/env python3
"""Whole-run benchmark of `cardivue analyse`.

Runs the program N times on record 100 of the shared data folder and on a generated 24-hour recording
sampled at 1 kHz, and prints for each the median wall time, the peak resident set size of the child
(median and largest over the runs) and the size of the host's sample store that the program reports, for
comparison with the peak.

Build the release configuration first (scripts/bench.sh does); by default the program is taken from
build/bench/bin.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def run_measured(program, args, output):
    """One run: (wall seconds, peak RSS of the child in bytes, its summary). Exits with its error on failure."""
    start = time.perf_counter()
    with open(output / "stdout.txt", "wb") as out, open(output / "stderr.txt", "wb") as err:
        child = subprocess.Popen([str(program), "analyse", *args, "--output", str(output)], stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    # Reaped here, so that the usage is this child's alone; tell Popen not to wait for it again.
    child.returncode = code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"cardivue analyse {' '.join(args)} failed ({code}):\n"
                 + (output / "stderr.txt").read_text(errors="replace"))
    # ru_maxrss is in kilobytes on Linux.
    return wall, usage.ru_maxrss * 1024, (output / "stdout.txt").read_text(errors="replace")


def sample_store_bytes(summary):
    match = re.search(r"^Samples:\s+(\d+) bytes", summary, re.MULTILINE)
    return int(match.group(1)) if match else None


def mib(n):
    return f"{n / (1 << 20):.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cardivue", type=Path, default=REPO / "build" / "bench" / "bin" / "cardivue",
                        help="the cardivue program (default: %(default)s)")
    parser.add_argument("--data", type=Path, default=REPO.parent / "shared" / "data",
                        help="the folder of the WFDB recordings (default: %(default)s)")
    parser.add_argument("-n", "--runs", type=int, default=7, help="runs per recording (default: %(default)s)")
    parser.add_argument("--only", choices=["record100", "day"], help="run one of the recordings only")
    options = parser.parse_args()
    if options.runs < 1:
        parser.error("--runs must be at least 1")
    if not options.cardivue.is_file():
        parser.error(f"no program {options.cardivue} (build it first, e.g. scripts/bench.sh)")

    cases = []
    record = options.data / "100.hea"
    if options.only in (None, "record100"):
        if record.is_file():
            cases.append(("record 100", [str(record)]))
        else:
            print(f"skipping record 100: no {record}", file=sys.stderr)
    if options.only in (None, "day"):
        cases.append(("24 h at 1 kHz (generated)", ["--duration", "86400", "--rate", "1000"]))

    print(f"{'recording':<28} {'runs':>4} {'median wall':>12} {'median peak RSS':>16} {'max peak RSS':>13} "
          f"{'sample store':>13}")
    for name, args in cases:
        walls, peaks, store = [], [], None
        for _ in range(options.runs):
            with tempfile.TemporaryDirectory(prefix="cardivue-bench-") as folder:
                wall, peak, summary = run_measured(options.cardivue, args, Path(folder))
            walls.append(wall)
            peaks.append(peak)
            store = sample_store_bytes(summary)
        store_text = mib(store) if store is not None else "n/a"
        print(f"{name:<28} {options.runs:>4} {statistics.median(walls):>11.3f}s "
              f"{mib(statistics.median(peaks)):>16} {mib(max(peaks)):>13} {store_text:>13}")


if __name__ == "__main__":
    main()
