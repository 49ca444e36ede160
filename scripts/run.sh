#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), writes the default
# configuration when it is missing, starts the local demo catalogue server
# and starts Brelmio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=${BRELMIO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMIO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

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
