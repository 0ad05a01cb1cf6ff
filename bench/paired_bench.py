#!/usr/bin/env python3
"""Paired whole-run comparison of two cardivue programs (before and after a change).

Runs both programs alternately N times on record 100, on the 8-second test01_00s (start-up and module load)
and on the generated 24 hours at 1 kHz, and prints the median wall and CPU time of each, record 100's processing
time (its run minus test01_00s's) and the ratios after / before. Alternating keeps the two exposed to the
same load on a shared machine. Peak memory: bench/scale_bench.py (through /usr/bin/time).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def run(program, args, output):
    """One run: its wall seconds and CPU (user + system) seconds."""
    start = time.perf_counter()
    child = subprocess.Popen([str(program), "analyse", *args, "--output", str(output)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{program} analyse {' '.join(args)} failed:\n{child.stderr.read().decode(errors='replace')}")
    child.stderr.close()
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", type=Path, required=True)
    parser.add_argument("--after", type=Path, required=True)
    parser.add_argument("--data", type=Path, default=REPO.parent / "shared" / "data")
    parser.add_argument("-n", "--runs", type=int, default=7)
    parser.add_argument("--no-day", action="store_true", help="leave out the generated 24 hours")
    args = parser.parse_args()
    cases = {"100": [str(args.data / "100.hea")], "test01_00s": [str(args.data / "test01_00s.hea")]}
    if not args.no_day:
        cases["24 h at 1 kHz"] = ["--duration", "86400", "--rate", "1000"]
    walls = {(p, c): [] for p in ("before", "after") for c in cases}
    cpus = {(p, c): [] for p in ("before", "after") for c in cases}
    with tempfile.TemporaryDirectory(prefix="cardivue-paired-") as tmp:
        for _ in range(args.runs):
            for case, case_args in cases.items():
                for name, program in (("before", args.before), ("after", args.after)):
                    wall, cpu = run(program, case_args, Path(tmp) / "out")
                    walls[(name, case)].append(wall)
                    cpus[(name, case)].append(cpu)
    for title, times in (("wall", walls), ("CPU", cpus)):
        median = {key: statistics.median(values) for key, values in times.items()}
        print(f"{title + ' time':<16} {'before s':>9} {'after s':>9} {'ratio':>6}")
        for case in cases:
            b, a = median[("before", case)], median[("after", case)]
            print(f"{case:<16} {b:>9.4f} {a:>9.4f} {a / b:>6.2f}")
        pb = median[("before", "100")] - median[("before", "test01_00s")]
        pa = median[("after", "100")] - median[("after", "test01_00s")]
        print(f"record 100 processing (100 minus test01_00s): before {pb * 1000:.1f} ms, after {pa * 1000:.1f} ms, "
              f"ratio {pa / pb:.2f}")


if __name__ == "__main__":
    main()
