#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UBSan, and runs the whole test suite in parallel.  Exits non-zero on any
# failure, and on a test skipped without a reason.
#
# The window tests run offscreen; those labelled "desktop" (suites named
# *OnDesktop, see tests/CMakeLists.txt) each start an X server (Xvfb) with a
# window manager (openbox) of their own, both from scripts/deps.sh.
#
# A test runs once: none is repeated after a failure or a timeout.  A test
# that runs longer than its TIMEOUT (300 s, tests/CMakeLists.txt) is stopped
# and fails.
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
root=$(pwd)
cd "$build"
status=0
results="$(pwd)/ctest-results.xml"
rm -f "$results"
ctest -j "$jobs" --output-on-failure --output-junit "$results" "$@" || status=$?
# Every test that did not run, with the reason it gave.
python3 "$root/scripts/skipped_tests.py" "$results" || status=1
exit "$status"
