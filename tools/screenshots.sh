#!/usr/bin/env bash
# Regenerates docs/screenshots/*.png: the maximised frame with search window
# 1, the frame with its 文件 menu open, the login dialog (local and remote
# mode), the About box and the file dialog of 打开记录 (Qt's own dialog with
# Qt's Chinese translations), drawn offscreen with the Chinese font
# fonts-wqy-microhei, and the query and configuration dialogs, the search
# window (results with the record view, the login prompt, host information),
# the bibliographic editor (a CNMARC and a USMARC record), the rule checker's
# dialog and error box and the local save's upload status dialog through
# their screenshot tests.  Uses a fresh program folder and configuration, so
# window (results with the record view, the login prompt, host information)
# the bibliographic editor (a CNMARC and a USMARC record) and the local-records
# window (own list with the colour legend, proof-reading list) through their
# screenshot tests.  Uses a fresh program folder and configuration, so
# nothing of the user's own settings shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/screenshots}"
out="$root/docs/screenshots"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELMIO_TESTS=ON >/dev/null
fi
cmake --build "$build" --target brelmio-screenshots test_config_ui test_query_ui test_editor_ui test_searchwindow_ui test_validation_ui test_editorwindow_ui test_localdb_ui test_localdb_ui2 \
  brelmio-testserver -j4 >/dev/null
cmake --build "$build" --target brelmio-screenshots test_config_ui test_query_ui test_editor_ui test_searchwindow_ui test_validation_ui \
  test_localdb_ui brelmio-testserver -j4 >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/run"
chmod 700 "$scratch/run"
# A 1280 x 800 screen at 96 dpi.
cat >"$scratch/screen.json" <<'JSON'
{"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
 "screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM="offscreen:configfile=$scratch/screen.json" \
  "$build/tools/screenshots/brelmio-screenshots" "$out"

# The dialogs' own screenshot tests write into the same folder.
export BRELMIO_SCREENSHOT_DIR="$out"
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_config_ui" --gtest_filter='Screenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_query_ui" --gtest_filter='QueryScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_editor_ui" --gtest_filter='EditorScreenshots.*:EditingScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_searchwindow_ui" --gtest_filter='SearchScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_searchwindow_ui" --gtest_filter='BrowseScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_editorwindow_ui" --gtest_filter='EditorWindowScreenshots*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen "$build/tests/test_editorwindow_ui" --gtest_filter='DataCheckScreenshots.*' >/dev/null
cmake --build "$build" --target test_localdb_ui2 -j4 >/dev/null && BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen "$build/tests/test_localdb_ui2" --gtest_filter='LocalUsersScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_validation_ui" --gtest_filter='RuleCheckScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_localdb_ui" --gtest_filter='LocalSaveScreenshots.*' >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_searchwindow_ui" --gtest_filter='LocalListScreenshots.*' >/dev/null
cmake --build "$build" --target test_localdb_ui -j4 >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_localdb_ui" --gtest_filter='LocalExportScreenshots.*' >/dev/null
cmake --build "$build" --target test_update_ui -j4 >/dev/null
BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run" \
  QT_QPA_PLATFORM=offscreen "$build/tests/test_update_ui" \
  --gtest_filter='FrmftpTest.AFailedUpdate*:FrmftpTest.CancelDuringATransfer*:ScheduleDialogUi.Picture' >/dev/null
