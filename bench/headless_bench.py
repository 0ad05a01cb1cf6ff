#!/usr/bin/env python3
"""Paired whole-process figures of headless cardivue runs, before and after a change.

Runs the two programs in turn (A B A B ...) N times on each case and prints, per case, the median wall
time, CPU time (user + system) and peak RSS of each and the median of the pair-by-pair ratios
after / before, so that a comparison holds while a shared machine's speed drifts. The cases:

  start       `analyse` of a one-second CSV (record 100's first 360 rows)
  100         `analyse` of record 100
  study       the annotated records of the data folder, 15 at a time (the wall time of the batch)
  csv         `analyse` of record 100 as CSV; its ratio is also given against the same program's WFDB run
  view-KIND   `view` of record 100 (each kind but the waterfall); also as a ratio to `analyse` of it
  24h, 7d     record 100 repeated 48 and 336 times as one data file under one header (scale_bench.py)

The recordings made from record 100 are written to a temporary folder and removed afterwards. The peak
RSS is the kernel's account of each child, whose floor is this script's own size (the child is forked
from it): read it for the long recordings.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import scale_bench  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
VIEWS = ("classifier", "averaging", "qt-rr", "qt-time", "rr-time", "table")


def record100_csv(data, path, rows=None):
    """Record 100 (format 212) as CSV in millivolts, both leads; the first `rows` rows only when given."""
    header = [line.split() for line in (data / "100.hea").read_text().splitlines() if line.startswith("100.dat")]
    gains = [float(fields[2].split("(")[0].split("/")[0]) for fields in header]
    baselines = [int(fields[4]) for fields in header]
    raw = (data / "100.dat").read_bytes()
    count = len(raw) // 3 if rows is None else rows
    with open(path, "w") as out:
        out.write("MLII (mV),V5 (mV)\n")
        for i in range(count):
            b0, b1, b2 = raw[3 * i], raw[3 * i + 1], raw[3 * i + 2]
            first, second = b0 | ((b1 & 0x0F) << 8), b2 | ((b1 & 0xF0) << 4)
            first -= 4096 if first > 2047 else 0
            second -= 4096 if second > 2047 else 0
            out.write(f"{(first - baselines[0]) / gains[0]:.3f},{(second - baselines[1]) / gains[1]:.3f}\n")
    return path


def run(command):
    """One run: (wall s, CPU s, peak RSS MB) of the command, which must succeed."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    error = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(map(str, command))} failed:\n{error}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def run_batch(commands, parallel):
    """Commands `parallel` at a time: (wall s of the batch, CPU s summed, largest peak RSS MB)."""
    start = time.perf_counter()
    with ThreadPoolExecutor(parallel) as pool:
        results = list(pool.map(run, commands))
    return time.perf_counter() - start, sum(r[1] for r in results), max(r[2] for r in results)


def paired(name, before, after, runs):
    """before and after: functions of a run index giving (wall, cpu, peak); prints the medians."""
    b, a = [], []
    for i in range(runs):
        a.append(after(i))
        b.append(before(i))
    med = lambda values, k: statistics.median(v[k] for v in values)  # noqa: E731
    ratio = lambda k: statistics.median(x[k] / y[k] for x, y in zip(a, b))  # noqa: E731
    print(f"{name:<16} {med(b, 0):>8.3f} {med(a, 0):>8.3f} {ratio(0):>6.2f}   {med(b, 1):>8.3f} {med(a, 1):>8.3f} "
          f"{ratio(1):>6.2f}   {med(b, 2):>7.1f} {med(a, 2):>7.1f}")
    return a, b


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", type=Path, required=True, help="the cardivue program to compare against")
    parser.add_argument("--after", type=Path, required=True)
    parser.add_argument("--data", type=Path, default=REPO.parent / "shared" / "data")
    parser.add_argument("-n", "--runs", type=int, default=9)
    parser.add_argument("--cases", default="start,100,study,csv,views,24h,7d")
    args = parser.parse_args()
    cases = args.cases.split(",")
    scale_bench.DATA = args.data
    print(f"{'':<16} {'wall s':^24}   {'CPU s':^24}   {'peak RSS MB':^15}")
    print(f"{'case':<16} {'before':>8} {'after':>8} {'ratio':>6}   {'before':>8} {'after':>8} {'ratio':>6}   "
          f"{'before':>7} {'after':>7}")
    with tempfile.TemporaryDirectory(prefix="cardivue-headless-") as tmp:
        folder = Path(tmp)
        out = lambda program, tag: ["--output", str(folder / f"{tag}-{program.parent.parent.name}")]  # noqa: E731

        def analyse(program, *inputs, tag="out"):
            return lambda i: run([str(program), "analyse", *map(str, inputs), *out(program, tag)])

        if "start" in cases:
            second = record100_csv(args.data, folder / "second.csv", rows=360)
            paired("start (1 s CSV)", analyse(args.before, second, "--rate", "360"),
                   analyse(args.after, second, "--rate", "360"), args.runs)
        if "100" in cases:
            paired("record 100", analyse(args.before, args.data / "100.hea"),
                   analyse(args.after, args.data / "100.hea"), args.runs)
        if "study" in cases:
            records = sorted(p.with_suffix(".hea") for p in args.data.glob("*.atr"))

            def study(program):
                return lambda i: run_batch([[str(program), "analyse", str(r), *out(program, "study-" + r.stem)]
                                            for r in records], 15)

            paired(f"study ({len(records)})", study(args.before), study(args.after), args.runs)
        if "csv" in cases:
            csv = record100_csv(args.data, folder / "record100.csv")
            a, _ = paired("100 as CSV", analyse(args.before, csv, "--rate", "360"),
                          analyse(args.after, csv, "--rate", "360"), args.runs)
            paired("  after: CSV/WFDB", analyse(args.after, args.data / "100.hea"),
                   analyse(args.after, csv, "--rate", "360"), args.runs)
        if "views" in cases:
            for kind in VIEWS:
                def view(program, kind=kind):
                    extra = out(program, "table") if kind == "table" else []
                    return lambda i: run([str(program), "view", str(args.data / "100.hea"), "--view", kind, "--png",
                                          str(folder / f"{kind}.png"), *extra])
                paired(f"view {kind}", view(args.before), view(args.after), args.runs)
                paired("  after: /analyse", analyse(args.after, args.data / "100.hea"), view(args.after), args.runs)
        for case, repetitions in (("24h", 48), ("7d", 336)):
            if case in cases:
                header = scale_bench.repeated_record(folder, repetitions)
                paired(f"{case} (100 x {repetitions})", analyse(args.before, header),
                       analyse(args.after, header), args.runs)
                (folder / f"scale{repetitions}.dat").unlink()


if __name__ == "__main__":
    main()
