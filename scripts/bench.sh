#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs each of them (extra arguments go to
# every benchmark program, e.g. --benchmark_filter=...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDIVUE_TESTS=OFF -DCARDIVUE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
echo "== analyse (whole runs)"
python3 bench/analyse_bench.py --cardivue "$build/bin/cardivue"
echo "== detection accuracy (annotated records)"
python3 bench/accuracy_bench.py --bin "$build/bin"
