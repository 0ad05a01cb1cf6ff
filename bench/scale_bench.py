#!/usr/bin/env python3
"""Scale benchmark of `cardivue analyse`: time and memory against the recording's length.

Builds WFDB records that repeat record 100's signal file of the shared data folder 1, 12, 48 and 336 times
(30 minutes to a week) in a temporary folder, with a header that matches (length and checksums), runs the
program on each N times through /usr/bin/time -v and prints the median wall and CPU (user + system) time,
the median peak RSS, the
sample store's size the program reports and the beat count (against the repetitions times record 100's).
The temporary folder is removed afterwards.
"""

import argparse
import re
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
DATA = REPO.parent / "shared" / "data"


def repeated_record(folder, repetitions):
    """Writes scale<N>.hea/.dat: record 100 repeated; returns the header's path."""
    header = (DATA / "100.hea").read_text().splitlines()
    record = next(line for line in header if line and not line.startswith("#"))
    name, signals, rate, frames = record.split()[:4]
    signal_lines = [line for line in header if line.startswith("100.dat")]
    out = [f"scale{repetitions} {signals} {rate} {int(frames) * repetitions}"]
    for line in signal_lines:
        fields = line.split()
        fields[0] = f"scale{repetitions}.dat"
        # The checksum is the 16-bit sum of the samples: N copies sum to N times it.
        checksum = (int(fields[6]) * repetitions) & 0xFFFF
        fields[6] = str(checksum - 0x10000 if checksum >= 0x8000 else checksum)
        out.append(" ".join(fields))
    path = folder / f"scale{repetitions}.hea"
    path.write_text("\n".join(out) + "\n")
    signal = (DATA / "100.dat").read_bytes()
    with open(folder / f"scale{repetitions}.dat", "wb") as dat:
        for _ in range(repetitions):
            dat.write(signal)
    return path


def run(program, args, output):
    """One run through /usr/bin/time -v: (wall seconds, CPU seconds, peak RSS bytes, stdout)."""
    result = subprocess.run(["/usr/bin/time", "-v", str(program), "analyse", *args, "--output", str(output)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"cardivue analyse {' '.join(args)} failed ({result.returncode}):\n{result.stderr}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", result.stderr)
    hours, minutes, seconds = wall.groups()
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1)) * 1024
    cpu = sum(float(re.search(pattern + r" \(seconds\): ([\d.]+)", result.stderr).group(1))
              for pattern in ("User time", "System time"))
    return int(hours or 0) * 3600 + int(minutes) * 60 + float(seconds), cpu, rss, result.stdout


def figure(text, pattern):
    found = re.search(pattern, text)
    return int(found.group(1)) if found else -1


def arguments(description, runs, repetitions):
    """The options of a benchmark over repeated records: the program, the runs of each and the repetition
    counts (returned as a list too)."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cardivue", default=str(REPO / "build/bench/bin/cardivue"))
    parser.add_argument("--runs", type=int, default=runs)
    parser.add_argument("--repetitions", default=repetitions, help="comma-separated repetition counts")
    args = parser.parse_args()
    return args, [int(n) for n in args.repetitions.split(",")]


def main():
    args, counts = arguments(__doc__, 7, "1,12,48,336")
    times = {}
    print(f"{'repeats':>7} {'hours':>6} {'wall s':>8} {'CPU s':>8} {'peak RSS MB':>11} {'samples MB':>10} "
          f"{'beats':>8} {'beats/N':>8}")
    with tempfile.TemporaryDirectory(prefix="cardivue-scale-") as tmp:
        folder = Path(tmp)
        for n in counts:
            header = repeated_record(folder, n)
            walls, cpus, peaks, out = [], [], [], ""
            for _ in range(args.runs):
                wall, cpu, rss, out = run(args.cardivue, [str(header)], folder / "out")
                walls.append(wall)
                cpus.append(cpu)
                peaks.append(rss)
            beats = figure(out, r"Beats:\s+(\d+)")
            samples = figure(out, r"Samples:\s+(\d+) bytes")
            times[n] = statistics.median(walls)
            print(f"{n:>7} {n * 0.5:>6.1f} {times[n]:>8.3f} {statistics.median(cpus):>8.3f} "
                  f"{statistics.median(peaks) / 1e6:>11.1f} "
                  f"{samples / 1e6:>10.2f} {beats:>8} {beats / n:>8.1f}", flush=True)
            for path in folder.glob(f"scale{n}.*"):
                path.unlink()
    if 48 in times and 336 in times:
        print(f"t(336) / (7 t(48)) = {times[336] / (7 * times[48]):.3f}")
    if 12 in times and 48 in times:
        print(f"t(48) / (4 t(12)) = {times[48] / (4 * times[12]):.3f}")


if __name__ == "__main__":
    main()
