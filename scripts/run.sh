#!/usr/bin/env bash
# Builds the release configuration and runs the cardivue program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build/release
log="$build.log"
mkdir -p build
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDIVUE_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Build failed; the log is in $log" >&2
  exit 1
fi
exec "$build/bin/cardivue" "$@"
