#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for FUZZ_SECONDS (default 60).
# Fails when a fuzzer finds a crash, a leak or a broken check; the input that did it is left in
# build/fuzz/artifacts/ (add it to fuzz/corpus/NAME/ and to a unit test). New inputs that the fuzzers find
# go to build/fuzz/corpus/NAME/, never into the repository. Extra arguments go to every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found (apt-get install -y clang libclang-rt-14-dev)" >&2
  exit 1
fi
seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDIVUE_FUZZ=ON \
  -DCARDIVUE_SANITIZE=ON -DCARDIVUE_TESTS=OFF -DCARDIVUE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc)"
mkdir -p "$build/artifacts"
status=0
while read -r name program seeds; do
  [ -n "$name" ] || continue
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== $name (${seconds}s)"
  if ! "$program" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$name-" "$@" "$work" "$seeds"; then
    echo "fuzz: $name failed; see $build/artifacts/" >&2
    status=1
  fi
done < "$build/fuzzers.txt"
exit $status
