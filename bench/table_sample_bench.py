#!/usr/bin/env python3
"""Whole-run benchmark of `cardivue sample --view table` against the recording's length.

Builds WFDB records that repeat record 100 of the shared data folder 1, 5 and 10 times (30 minutes to
5 hours) in a temporary folder, samples each with the Table View open, with the Averaging View open and with
no view, N runs each, and prints the median wall time. The Table View's time should grow about linearly:
t(10) / (10 t(1)) near 1, and its run of the longest record at most 4 times the Averaging View's. The
temporary folder is removed afterwards.
"""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from scale_bench import arguments, repeated_record


def run(program, header, view, output):
    """Wall seconds of one `cardivue sample` of header with view open ("" for none)."""
    args = [str(program), "sample", str(header), "--output", str(output)]
    if view:
        args += ["--view", view, "--png", str(output / f"{view}.png")]
    started = time.perf_counter()
    result = subprocess.run(args, capture_output=True, text=True)
    wall = time.perf_counter() - started
    if result.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({result.returncode}):\n{result.stderr}")
    return wall


def main():
    args, counts = arguments(__doc__, 3, "1,5,10")
    views = ["table", "averaging", ""]
    times = {}
    print(f"{'repeats':>7} {'hours':>6} " + " ".join(f"{(v or 'no view') + ' s':>12}" for v in views))
    with tempfile.TemporaryDirectory(prefix="cardivue-table-sample-") as tmp:
        folder = Path(tmp)
        output = folder / "out"
        output.mkdir()
        for n in counts:
            header = repeated_record(folder, n)
            for view in views:
                times[n, view] = statistics.median(run(args.cardivue, header, view, output) for _ in range(args.runs))
            print(f"{n:>7} {n * 0.5:>6.1f} " + " ".join(f"{times[n, v]:>12.3f}" for v in views), flush=True)
            for path in folder.glob(f"scale{n}.*"):
                path.unlink()
    first, last = counts[0], counts[-1]
    if last != first:
        growth = times[last, "table"] / (last / first * times[first, "table"])
        print(f"table: t({last}) / ({last // first} t({first})) = {growth:.3f}")
    print(f"table / averaging at {last}: {times[last, 'table'] / times[last, 'averaging']:.3f}")


if __name__ == "__main__":
    main()
