#!/usr/bin/env python3
"""Times `cardivue show RECORDING` from its start to its main window on the display (target: under 300 ms).

Runs a private Xvfb server, starts the program RUNS times with CARDIVUE_X11_TRACE set and takes the moment
the trace first lists the main window's menu bar (written after the window was mapped and its pixels
copied). Prints each time and the median.

usage: bench/desktop_start.py [--program build/release/bin/cardivue] [--runs 10] [RECORDING]
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(root, "build/release/bin/cardivue"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("recording", nargs="?", default=os.path.join(root, "../shared/data/100.hea"))
    args = parser.parse_args()
    server, display = start_xvfb()
    times = []
    try:
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "trace.txt")
            for _ in range(args.runs):
                if os.path.exists(trace):
                    os.remove(trace)
                env = dict(os.environ, DISPLAY=display, CARDIVUE_X11_TRACE=trace)
                start = time.perf_counter()
                program = subprocess.Popen([args.program, "show", args.recording], env=env, cwd=folder,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                shown = None
                while shown is None and time.perf_counter() - start < 30:
                    try:
                        with open(trace) as f:
                            if "HostMenuBarItem\t" in f.read():
                                shown = time.perf_counter() - start
                    except FileNotFoundError:
                        pass
                    time.sleep(0.001)
                program.send_signal(signal.SIGTERM)
                program.wait()
                if shown is None:
                    sys.exit("the main window did not show within 30 s")
                times.append(shown * 1000)
                print(f"start to main window shown: {shown * 1000:.1f} ms")
    finally:
        server.terminate()
        server.wait()
    print(f"median of {len(times)}: {statistics.median(times):.1f} ms")


if __name__ == "__main__":
    main()
