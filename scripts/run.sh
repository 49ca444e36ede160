#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), writes the default
# configuration when it is missing, starts the local demo catalogue server
# and starts Brelmio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=${BRELMIO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMIO_TESTS=ON >/dev/null
# The program, the settings generator and the local demo catalogue server
# (which lives with the tests); the test programs themselves are not built.
targets=(brelmio brelmio-testserver)
if cmake --build "$build" --target help | grep -q '^brelmio-seed:'; then targets+=(brelmio-seed); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Default settings, databases and templates (never overwrites the user's own).
if [ -x "$build/seed/brelmio-seed" ]; then
  "$build/seed/brelmio-seed"
fi

# The local demo Z39.50 server that the default hosts point at.
if [ -x "$build/tests/search/brelmio-testserver" ]; then
  "$build/tests/search/brelmio-testserver" --demo --port 9999 >/dev/null 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
fi

"$build/brelmio" "$@"
