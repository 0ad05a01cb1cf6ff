#!/usr/bin/env bash
# Builds the recording and calculation tests with ThreadSanitizer and runs those whose work runs in several
# threads: the on-demand sample store's readers (of files and of generated recordings), and the filter
# calculated ahead on a worker thread.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCARDIVUE_TESTS=ON -DCARDIVUE_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target test_host_recording test_host_calc
TSAN_OPTIONS="halt_on_error=1" "$build/bin/test_host_recording" --gtest_filter='StoredSignalTest.*:SampleStream*:EcgGeneratorTest.OnDemand*'
TSAN_OPTIONS="halt_on_error=1" "$build/bin/test_host_calc" \
  --gtest_filter='FilterPipelineTest.*:Record100.*:HostCalculation*:StoredSource*'
