#!/usr/bin/env python3
"""Frames per second of the Waterfall Plot in `cardivue show RECORDING` while the mouse turns it (target: 30).

Runs a private Xvfb server and the program on it; with real clicks (xdotool, at the rectangles that
CARDIVUE_X11_TRACE lists) analyses the channel and opens "Cardivue|Analysis Plots|Waterfall Plot"; gives
the view's frame the size for an 800x600 view; then presses the left button in the middle of the view and
moves the pointer round a circle for SECONDS (a move every 4 ms, more than the view can draw), while
frame_counter reads the view's rectangle from the display and counts each change of its pixels as one
frame. Prints the frames per second, and the waterfall's own render time from bench_waterfall beside it
when that program is there.

usage: bench/desktop_waterfall_fps.py [--bin build/release/bin] [--seconds 5] [--runs 3] [RECORDING]
"""
import argparse
import math
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_start import start_xvfb  # noqa: E402


def trace_boxes(trace):
    """(class, text) -> (left, top, right, bottom) of the trace's lines; first line of each wins."""
    boxes = {}
    try:
        with open(trace) as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 3:
                    numbers = [int(n) for n in parts[2].split()]
                    boxes.setdefault((parts[0], parts[1]), tuple(numbers))
    except FileNotFoundError:
        pass
    return boxes


def wait_for(trace, class_name, text, present=True, timeout=20, check=None, failure=None):
    end = time.time() + timeout
    while time.time() < end:
        box = trace_boxes(trace).get((class_name, text))
        if (box is not None) == present and (box is None or check is None or check(box)):
            return box if present else True
        time.sleep(0.02)
    sys.exit(failure or f"{class_name} '{text}' did not {'show' if present else 'go'} within {timeout} s")


def xdotool(display, *args):
    subprocess.run(["xdotool", *map(str, args)], env=dict(os.environ, DISPLAY=display), check=True)


def click(display, box):
    xdotool(display, "mousemove", (box[0] + box[2]) // 2, (box[1] + box[3]) // 2, "click", "1")


def menu(display, trace, *items):
    """Clicks "Cardivue" on the menu bar, then each item in turn."""
    click(display, wait_for(trace, "HostMenuBarItem", "Cardivue"))
    for item in items:
        click(display, wait_for(trace, "PopupMenuItem", item))
    wait_for(trace, "PopupMenu", "", present=False)


def one_run(args, display, folder):
    trace = os.path.join(folder, "trace.txt")
    if os.path.exists(trace):
        os.remove(trace)
    env = dict(os.environ, DISPLAY=display, CARDIVUE_X11_TRACE=trace)
    program = subprocess.Popen([os.path.join(args.bin, "cardivue"), "show", args.recording], env=env, cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        menu(display, trace, "A&nalyze Channel")
        menu(display, trace, "Analysis &Plots", "&Waterfall Plot")
        frame = wait_for(trace, "HfwViewFrame", "ECG Waterfall Plot")
        view = wait_for(trace, "OwlWindow:10OpenGLView", "ECG Waterfall Plot")
        width, height = view[2] - view[0], view[3] - view[1]
        if (width, height) != (800, 600):
            window = subprocess.run(["xdotool", "search", "--name", "^ECG Waterfall Plot$"], env=env,
                                    capture_output=True, text=True).stdout.split()[0]
            xdotool(display, "windowsize", window, frame[2] - frame[0] + 800 - width,
                    frame[3] - frame[1] + 600 - height)
            view = wait_for(trace, "OwlWindow:10OpenGLView", "ECG Waterfall Plot", timeout=5,
                            check=lambda b: (b[2] - b[0], b[3] - b[1]) == (800, 600),
                            failure="the view did not take the size of its frame's client area (800x600)")
        cx, cy = (view[0] + view[2]) // 2, (view[1] + view[3]) // 2
        xdotool(display, "mousemove", cx, cy, "mousedown", "1")
        # A circle of radius 150 about the middle, one move every 4 ms.
        moves = []
        steps = int(args.seconds / 0.004)
        for i in range(1, steps + 1):
            angle = 2 * math.pi * i / 250
            moves += ["mousemove", cx + int(150 * math.sin(angle)), cy - 150 + int(150 * math.cos(angle)),
                      "sleep", "0.004"]
        counter = subprocess.Popen([os.path.join(args.bin, "frame_counter"), str(view[0]), str(view[1]), "800", "600",
                                    str(args.seconds)], env=env, stdout=subprocess.PIPE, text=True)
        driver = subprocess.Popen(["xdotool", *map(str, moves)], env=env)
        out, _ = counter.communicate()
        driver.wait()
        xdotool(display, "mouseup", "1")
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait()
    found = re.search(r"frames (\d+) reads (\d+) seconds ([\d.]+)", out)
    if found is None:
        sys.exit("frame_counter gave no count: " + out)
    frames, reads = int(found.group(1)), int(found.group(2))
    fps = frames / float(found.group(3))
    print(f"{frames} frames in {args.seconds} s: {fps:.1f} frames per second ({reads} reads of the view)")
    return fps


def render_time(args):
    bench = os.path.join(args.bin, "bench_waterfall")
    if not os.path.exists(bench):
        return None
    out = subprocess.run([bench, "--benchmark_filter=WaterfallFrame$", "--benchmark_format=csv"],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith('"WaterfallFrame"'):
            return float(line.split(",")[2])  # real_time, in the benchmark's unit (ms)
    return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(root, "build/release/bin"))
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("recording", nargs="?", default=os.path.join(root, "../shared/data/100.hea"))
    args = parser.parse_args()
    args.recording = os.path.abspath(args.recording)
    server, display = start_xvfb()
    rates = []
    try:
        with tempfile.TemporaryDirectory() as folder:
            for _ in range(args.runs):
                rates.append(one_run(args, display, folder))
    finally:
        server.terminate()
        server.wait()
    print(f"median of {len(rates)}: {statistics.median(rates):.1f} frames per second while turning (target 30)")
    ms = render_time(args)
    if ms is not None:
        print(f"the waterfall's own frame (bench_waterfall, in-process): {ms:.1f} ms, at most {1000 / ms:.1f} "
              "frames per second")


if __name__ == "__main__":
    main()
