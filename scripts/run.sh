#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), writes the default
# configuration when it is missing, starts the local demo catalogue server
# and starts Brelmio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=${BRELMIO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The program, the settings generator and the local demo catalogue server.
cmake --build "$build" -j "$(nproc)" --target brelmio brelmio-seed brelmio-testserver

# Default settings, databases and templates (never overwrites the user's own).
"$build/seed/brelmio-seed"

# The local demo Z39.50 server that the default hosts point at.
"$build/tools/testserver/brelmio-testserver" --demo --port 9999 >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT

# The union catalogue's web service pages (record requests, documentation)
# on loopback, where the default host points.
python3 tools/demo_webservice.py --host 127.0.0.1 --port 8012 >/dev/null 2>&1 &
webservice=$!
trap 'kill $server $webservice 2>/dev/null || true' EXIT

# The web engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

"$build/brelmio" "$@"
