#!/usr/bin/env bash
# Sets up a fresh machine (Debian packages, build), writes the default
# configuration when it is missing, starts the local demo union catalogue
# (its Z39.50 server, its web service pages and its version server) and
# starts Brelmio.
#
#   scripts/run.sh [--pending-update] [brelmio's own arguments]
#   --pending-update  marks a version update as waiting, as the updater
#                     outside this system does, so that this start installs
#                     the demo version server's files ("系统更新完毕！")
set -euo pipefail
cd "$(dirname "$0")/.."

seed_args=()
if [ "${1:-}" = "--pending-update" ]; then
  seed_args+=(--pending-update)
  shift
fi

bash scripts/deps.sh

build=${BRELMIO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The program, the settings generator and the local demo catalogue server.
cmake --build "$build" -j "$(nproc)" --target brelmio brelmio-seed brelmio-testserver

# Default settings, databases and templates (never overwrites the user's own).
"$build/seed/brelmio-seed" "${seed_args[@]}"

# The demo servers write every request they get, with its values, here,
# and Brelmio its error log (its standard error) beside them.
logs=${XDG_STATE_HOME:-$HOME/.local/state}/brelmio
mkdir -p "$logs"
log="$logs/brelmio.log"
echo "The demo servers' logs: $logs/demo-*.log"
echo "Brelmio's error log: $log"

# The demo union catalogue's Z39.50 server that the default hosts point at.
"$build/tools/testserver/brelmio-testserver" --demo --port 9999 --log "$logs/demo-catalogue.log" \
  >/dev/null 2>>"$logs/demo-catalogue.log" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT

# The union catalogue's web service pages (record requests, documentation)
# on loopback, where the default host points.
python3 tools/demo_webservice.py --host 127.0.0.1 --port 8012 --log "$logs/demo-webservice.log" \
  >/dev/null 2>>"$logs/demo-webservice.log" &
webservice=$!
trap 'kill $server $webservice 2>/dev/null || true' EXIT

# The version server of the version update, where the setting
# ConOnline\Server points, with the client's default login (Debian's
# python3, which has python3-pyftpdlib).
/usr/bin/python3 tools/demo_update_server.py --host 127.0.0.1 --port 10021 --user qomb --password qomb \
  --log "$logs/demo-update.log" >/dev/null 2>>"$logs/demo-update.log" &
updateserver=$!
trap 'kill $server $webservice $updateserver 2>/dev/null || true' EXIT

# The web engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Brelmio's standard error goes to its log, each start under a line of its
# own and each message with its time and kind (warning, critical ...); a
# start that fails says so here, with what the log got from it.
if [ -z "${QT_MESSAGE_PATTERN:-}" ]; then
  export QT_MESSAGE_PATTERN='%{time yyyy-MM-dd hh:mm:ss} %{type}: %{message}'
fi
echo "---- $(date '+%Y-%m-%d %H:%M:%S') Brelmio started" >>"$log"
logged=$(wc -l <"$log")
status=0
"$build/brelmio" "$@" 2>>"$log" || status=$?
if [ "$status" -ne 0 ]; then
  echo "Brelmio ended with status $status; the end of its error log $log:" >&2
  tail -n +"$((logged + 1))" "$log" | tail -n 20 >&2
fi
exit "$status"
