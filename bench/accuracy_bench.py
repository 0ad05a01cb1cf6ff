#!/usr/bin/env python3
"""Detection accuracy of `cardivue analyse` on the annotated recordings.

Runs the program on channel 0 of every record of the data folder that has a reference annotation file
(.atr), scores its beat markers against the annotations with score_beats (a marker within 150 ms of a
reference beat matches it; ventricular flutter and unreadable stretches are left out on both sides) and
prints per record the reference beats, the markers, the matches, the misses (FN), the extra markers (FP),
the sensitivity Se and the positive predictivity +P, then the gross Se and +P (matches over all reference
beats, over all markers) for the records at each sample rate and for all of them.

Build the release configuration first (scripts/bench.sh does); by default the programs are taken from
build/bench/bin.
"""

import argparse
import subprocess
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent


def analyse(program, header, output):
    """Runs cardivue analyse on a record; exits with its error on failure."""
    result = subprocess.run([str(program), "analyse", str(header), "--output", str(output)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"cardivue analyse {header} failed ({result.returncode}):\n{result.stderr}")
    return output / "comments.csv"


def score(scorer, record, comments):
    """(reference, detected, matched, sample rate) of one record."""
    result = subprocess.run([str(scorer), str(record), str(comments)], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"score_beats {record} failed ({result.returncode}):\n{result.stderr}")
    reference, detected, matched, rate = result.stdout.split()
    return int(reference), int(detected), int(matched), float(rate)


def percent(part, whole):
    return 100.0 * part / whole if whole else float("nan")


def row(name, rate, reference, detected, matched):
    return (f"{name:<14} {rate:>6} {reference:>7} {detected:>7} {matched:>7} {reference - matched:>5} "
            f"{detected - matched:>5} {percent(matched, reference):>7.2f} {percent(matched, detected):>7.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", type=Path, default=REPO / "build" / "bench" / "bin",
                        help="the folder of cardivue and score_beats (default: %(default)s)")
    parser.add_argument("--data", type=Path, default=REPO.parent / "shared" / "data",
                        help="the folder of the WFDB recordings (default: %(default)s)")
    options = parser.parse_args()
    program, scorer = options.bin / "cardivue", options.bin / "score_beats"
    for path in (program, scorer):
        if not path.is_file():
            parser.error(f"no program {path} (build it first, e.g. scripts/bench.sh)")
    records = sorted(path.with_suffix("") for path in options.data.glob("*.atr")
                     if path.with_suffix(".hea").is_file())
    if not records:
        parser.error(f"no annotated record in {options.data}")

    print(f"{'record':<14} {'Hz':>6} {'beats':>7} {'marked':>7} {'matched':>7} {'FN':>5} {'FP':>5} "
          f"{'Se %':>7} {'+P %':>7}")
    totals = defaultdict(lambda: [0, 0, 0])
    counts = defaultdict(int)
    for record in records:
        with tempfile.TemporaryDirectory(prefix="cardivue-accuracy-") as folder:
            comments = analyse(program, record.with_suffix(".hea"), Path(folder))
            reference, detected, matched, rate = score(scorer, record, comments)
        print(row(record.name, f"{rate:g}", reference, detected, matched), flush=True)
        for key in (rate, "all"):
            counts[key] += 1
            for i, value in enumerate((reference, detected, matched)):
                totals[key][i] += value
    print()
    for key in sorted(k for k in totals if k != "all") + ["all"]:
        rate = f"{key:g}" if key != "all" else "all"
        print(row(f"gross, {counts[key]} rec.", rate, *totals[key]))

if __name__ == "__main__":
    main()
