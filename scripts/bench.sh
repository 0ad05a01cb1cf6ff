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
echo "== analyse against the recording's length"
python3 bench/scale_bench.py --cardivue "$build/bin/cardivue"
echo "== memory of a multi-segment record against one file"
python3 bench/segment_memory_bench.py "$build/bin/cardivue"
echo "== sample with the Table View against the recording's length"
python3 bench/table_sample_bench.py --cardivue "$build/bin/cardivue"
