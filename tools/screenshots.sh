#!/usr/bin/env bash
# Regenerates docs/screenshots/*.png, drawn offscreen with the Chinese font
# fonts-wqy-microhei from a fresh program folder and configuration, so that
# nothing of the user's own settings shows:
#   - brelmio-screenshots: the maximised frame with search window 1, the
#     frame with its 文件 menu open, the login dialog (local and remote mode),
#     the About box and the file dialog of 打开记录;
#   - the windows' own screenshot tests: the configuration and query dialogs,
#     the search window (results with the record view, browse lists, the
#     local-records lists), the editor window (records, cell editing, the
#     template chooser, the data check's report), the rule checker, the
#     local database's dialogs and the cataloguing aids' dialogs.
# Everything is drawn on a real X server (Xvfb, 1280 x 800 at 96 dpi) under
# a small window manager (openbox), as a cataloguer's desktop shows it: the
# offscreen platform hides what a window manager does to maximized child
# windows and splitters.  Both are Debian packages of scripts/deps.sh; when
# either is missing the pictures are drawn offscreen, with a warning.
# BUILD_DIR picks the build to use (default build/screenshots, made here).
set -euo pipefail
# A sanitizer build's leak check would fail a run over the X libraries' own buffers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/screenshots}"
out="$root/docs/screenshots"

# Test program and the filter of its screenshot tests.
shots=(
  "test_config_ui Screenshots.*"
  "test_query_ui QueryScreenshots.*"
  "test_editor_ui EditorScreenshots.*:EditingScreenshots.*"
  "test_searchwindow_ui SearchScreenshots.*:BrowseScreenshots.*:LocalListScreenshots.*:AuthorityLookupWindow.LookupScreenshots"
  "test_editorwindow_ui EditorWindowScreenshots*:DataCheckScreenshots.*"
  "test_localdb_ui2 LocalUsersScreenshots.*"
  "test_validation_ui RuleCheckScreenshots.*"
  "test_localdb_ui LocalSaveScreenshots.*:LocalExportScreenshots.*"
  "test_aids_ui *Screenshot*"
  "test_submission_ui SubmissionScreenshots.*"
  "test_submission_ui SubmissionWindowScreenshots.*"
  "test_submission_web_ui WebPageWindowTest.DeletionRequestWindowClosesWhenThePageSaysSo:WebPageWindowTest.DocumentationPagesOfTheCurrentField"
  "test_update_ui FrmftpTest.AFailedUpdate*:FrmftpTest.CancelDuringATransfer*:ScheduleDialogUi.Picture"
  "test_update_web_ui NotifyWindowTest.ServerNoticesAreListedRecordedAndBrowsed"
  "test_authority_ui AuthorityWindow.HandedOverRecordOpensInFullScreenEditing:AuthorityWindow.StripLayoutFollowsGridAndTreeClicks"
  "test_authority_ui AuthorityCommandsWindow.PopupOnAFieldScreenshot"
  "test_authority_ui AuthorityWindowUpload.CtrlMSendsTheRecordAndTheWindowShowsItsPlaceholderNumber"
  "test_authority_ui AuthorityTyping.InGridEnterChainFromTagToIndicatorsToContent:AuthorityTyping.InGridCodeListAndRights:AuthorityTyping.StripEnterChainAndItsRefusals"
)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELMIO_TESTS=ON >/dev/null
fi
targets=(brelmio-screenshots brelmio-testserver)
for s in "${shots[@]}"; do targets+=("${s%% *}"); done
cmake --build "$build" --target "${targets[@]}" -j4 >/dev/null

scratch="$(mktemp -d)"
mkdir -p "$scratch/home" "$scratch/config" "$scratch/run"
chmod 700 "$scratch/run"
export BRELMIO_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
# A 1280 x 800 screen at 96 dpi for the offscreen platform.
cat >"$scratch/screen.json" <<'JSON'
{"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
 "screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON

platform=offscreen
tool_platform="offscreen:configfile=$scratch/screen.json"
xvfb_pid=""
wm_pid=""
stop_x() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap stop_x EXIT
if command -v Xvfb >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1; then
  # Xvfb picks a free display and writes its number to the pipe.
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -dpi 96 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
  read -r _ xvfb_pid <&3
  read -r display_number <&3
  export DISPLAY=":$display_number"
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
  platform=xcb
  tool_platform=xcb
else
  echo "screenshots.sh: Xvfb or openbox missing (scripts/deps.sh installs them); drawing offscreen" >&2
fi

QT_QPA_PLATFORM="$tool_platform" "$build/tools/screenshots/brelmio-screenshots" "$out"

# The windows' screenshot tests write into the same folder.
export BRELMIO_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM="$platform"
for s in "${shots[@]}"; do
  "$build/tests/${s%% *}" --gtest_filter="${s#* }" >/dev/null
done
