#!/usr/bin/env bash
# Builds the optimised configuration with the tests and runs them with CTest, recordings required.
#   scripts/test-release.sh             every test
#   scripts/test-release.sh --program   only the tests that start the cardivue program (label "program"),
#                                       building only what they need (what scripts/test.sh runs)
# Further arguments go to ctest (-R REGEX, -E REGEX, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build/release
targets=()
selection=()
if [ "${1:-}" = "--program" ]; then
  shift
  targets=(--target program_tests)
  selection=(-L program)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDIVUE_TESTS=ON -DCARDIVUE_BENCH=ON
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
export CARDIVUE_REQUIRE_DATA=1 # a missing recording fails the tests that read it
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${selection[@]}" "$@"
