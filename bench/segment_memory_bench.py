#!/usr/bin/env python3
"""Memory of a multi-segment record against one file of the same samples, for `cardivue analyse`.

Writes, in a temporary folder, a record of N segments (8,000 by default) of M samples (5,000) each, one
signal of format 16 at 250 Hz with a beat every 0.8 s, and a single-segment record of the same N x M
samples in one file. Runs `cardivue analyse` on each and prints the peak RSS of both runs (from the
kernel's accounting of each child), their difference and that difference per segment, with the beats
found. The temporary folder is removed afterwards.

    bench/segment_memory_bench.py build/release/bin/cardivue [--segments N] [--samples M]
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

RATE = 250


def beat_samples(count, first):
    """count samples from sample index first: a narrow beat every 0.8 s over a flat line, in ADC units."""
    values = []
    for i in range(first, first + count):
        phase = math.fmod(i / RATE, 0.8) - 0.3
        values.append(int(round(1000.0 * math.exp(-phase * phase / 0.0002))))
    return struct.pack(f"<{count}h", *values)


def write_records(folder, segments, samples):
    """seg.hea (segments) and one.hea (one file); answers both header paths."""
    lines = [f"seg/{segments} 1 {RATE} {segments * samples}"]
    with open(folder / "one.dat", "wb") as whole:
        for s in range(segments):
            name = f"s{s:05d}"
            data = beat_samples(samples, s * samples)
            (folder / f"{name}.dat").write_bytes(data)
            (folder / f"{name}.hea").write_text(f"{name} 1 {RATE} {samples}\n{name}.dat 16 200 16 0 0 0 0 ECG\n")
            whole.write(data)
            lines.append(f"{name} {samples}")
    (folder / "seg.hea").write_text("\n".join(lines) + "\n")
    (folder / "one.hea").write_text(f"one 1 {RATE} {segments * samples}\none.dat 16 200 16 0 0 0 0 ECG\n")
    return folder / "seg.hea", folder / "one.hea"


def peak_rss(program, header, output):
    """Peak RSS in bytes of one `cardivue analyse` run, and its standard output."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([str(program), "analyse", str(header), "--output", str(output)], stdout=out,
                                 stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if child.returncode != 0:
            sys.exit(f"cardivue analyse {header} failed ({child.returncode}):\n{err.read().decode()}")
        return usage.ru_maxrss * 1024, out.read().decode()


def beats(summary):
    line = next((line for line in summary.splitlines() if line.startswith("Beats:")), "Beats: ?")
    return line.split(":", 1)[1].strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=Path)
    parser.add_argument("--segments", type=int, default=8000)
    parser.add_argument("--samples", type=int, default=5000)
    options = parser.parse_args()
    folder = Path(tempfile.mkdtemp(prefix="segment-memory-"))
    try:
        segmented, single = write_records(folder, options.segments, options.samples)
        seg_rss, seg_out = peak_rss(options.program, segmented, folder / "out-seg")
        one_rss, one_out = peak_rss(options.program, single, folder / "out-one")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    mb = 1e6
    print(f"{options.segments} segments of {options.samples} samples: peak RSS {seg_rss / mb:.1f} MB, "
          f"{beats(seg_out)} beats")
    print(f"one file of the same samples:   peak RSS {one_rss / mb:.1f} MB, {beats(one_out)} beats")
    difference = seg_rss - one_rss
    print(f"difference: {difference / mb:.1f} MB, {difference / options.segments / 1e3:.1f} kB per segment")


if __name__ == "__main__":
    main()
