#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UBSan, and runs the whole test suite in parallel.  Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=${BRELMIO_TEST_BUILD:-build/test}
jobs=$(nproc)
cxx=g++; cc=gcc
if command -v clang++ >/dev/null 2>&1; then cxx=clang++; cc=clang; fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DBRELMIO_SANITIZE=ON -DBRELMIO_FUZZ=ON \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
# A test that hangs is stopped after ten minutes and run once more: the web
# engine's tests have (rarely, at the start of a busy run) waited on a page
# that never came.  A second hang fails the run.
ctest -j "$jobs" --output-on-failure --timeout 600 --repeat after-timeout:2 "$@"
