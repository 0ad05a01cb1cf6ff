#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests, then the tests
# that start the cardivue program on the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCARDIVUE_SANITIZE=ON -DCARDIVUE_TESTS=ON -DCARDIVUE_BENCH=ON
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CARDIVUE_REQUIRE_DATA=1 # a missing recording fails the tests that read it
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The tests that start the cardivue program again on the optimised build: its timing differs.
scripts/test-release.sh --program
# The loaders and readers under libFuzzer, for a bounded time each (six targets: about three minutes).
FUZZ_SECONDS=${FUZZ_SECONDS:-30} scripts/fuzz.sh
