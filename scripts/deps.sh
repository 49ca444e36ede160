#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when any of them is missing.  Safe to run again; asks apt nothing when
# everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang
  qt6-base-dev libqt6sql6-sqlite libgl1-mesa-dev qt6-translations-l10n
  libyaz-dev yaz libsqlite3-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei poppler-utils python3 python3-pyftpdlib python3-stdnum
  libmarc-charset-perl libmarc-lint-perl libmarc-record-perl xvfb xauth openbox
  qt6-webengine-dev
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=0

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install() {
  echo "Installing: $*"
  if [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# The sanitizer and fuzzer runtimes of the clang that is installed: the
# package is named after clang's major version (libclang-rt-14-dev for
# clang 14).
clang_major() {
  local v
  v="$(clang -dumpversion 2>/dev/null || true)"
  v="${v%%.*}"
  if ! [[ "$v" =~ ^[0-9]+$ ]]; then
    # Debian's clang is a link to /usr/lib/llvm-<major>/bin/clang.
    v="$(readlink -f "$(command -v clang)" | sed -n 's#.*/llvm-\([0-9][0-9]*\)/.*#\1#p')"
  fi
  [[ "$v" =~ ^[0-9]+$ ]] || { echo "cannot tell the version of clang" >&2; return 1; }
  echo "$v"
}

runtime="libclang-rt-$(clang_major)-dev"
installed "$runtime" || install "$runtime"

# Real MARC 21 record files from a Debian package, for the record tests
# (kept out of the repository; see the script).  Without them the start
# goes on: a failed fetch is said once, in one line, and tried again a day
# later.
bash "$(dirname "$0")/../tools/fetch_sample_records.sh" --quiet || true
