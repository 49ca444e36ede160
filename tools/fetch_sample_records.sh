#!/usr/bin/env bash
# Fetches real MARC 21 record files that no one here wrote, from Debian's
# idzebra-2.0-examples package, into DEST (default: $BRELMIO_SAMPLE_RECORDS,
# else ~/.cache/brelmio/sample-records):
#   marc8-sample.mrc  the package's MARC 21 sample file as shipped (ISO 2709,
#                     MARC-8, leader/09 blank)
#   utf8-opera.mrc    the package's MARC-XML opera collection as ISO 2709 in
#                     UTF-8 (leader/09 "a"), written by yaz-marcdump
# The files are not kept in the repository (the package's licence is the
# GPL); the record tests skip with a message when they are missing.  Safe to
# run again: nothing is fetched when both files are there.
#
#   tools/fetch_sample_records.sh [--quiet] [DEST]
#   --quiet  (scripts/deps.sh, at every start) what the fetch prints goes to
#            DEST/fetch.log; a fetch that fails (no network, say) is said in
#            one line and remembered in DEST/.fetch-failed, and no fetch is
#            tried again for a day (the starts meanwhile say nothing).  Run
#            without --quiet to try at once and see every message.
set -euo pipefail

quiet=0
if [ "${1:-}" = "--quiet" ]; then
  quiet=1
  shift
fi
dest="${1:-${BRELMIO_SAMPLE_RECORDS:-$HOME/.cache/brelmio/sample-records}}"
if [ -s "$dest/marc8-sample.mrc" ] && [ -s "$dest/utf8-opera.mrc" ]; then
  exit 0
fi
if [ "$quiet" -eq 1 ]; then
  mkdir -p "$dest"
  stamp="$dest/.fetch-failed"
  # A failed fetch less than a day ago: not again yet.
  if [ -n "$(find "$stamp" -maxdepth 0 -mmin -1440 2>/dev/null)" ]; then
    exit 0
  fi
  if bash "$0" "$dest" >"$dest/fetch.log" 2>&1; then
    rm -f "$stamp"
    echo "sample records in $dest"
    exit 0
  fi
  touch "$stamp"
  echo "Sample MARC 21 records not fetched (see $dest/fetch.log); the record tests that read them skip; next try in a day, or now: tools/fetch_sample_records.sh" >&2
  exit 1
fi
command -v yaz-marcdump >/dev/null || { echo "fetch_sample_records: yaz-marcdump is needed" >&2; exit 1; }
mkdir -p "$dest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt's download user must be able to write here
(cd "$work" && apt-get download -q idzebra-2.0-examples >/dev/null)
dpkg -x "$work"/idzebra-2.0-examples_*.deb "$work/x"
examples="$work/x/usr/share/doc/idzebra-2.0/examples"
zcat "$examples/marc21/sample-marc.gz" > "$work/marc8-sample.mrc"
zcat "$examples/marcxml/collection-opera-43.xml.gz" > "$work/opera.xml"
yaz-marcdump -i marcxml -o marc -l 9=97 "$work/opera.xml" > "$work/utf8-opera.mrc"
mv "$work/marc8-sample.mrc" "$work/utf8-opera.mrc" "$dest/"
echo "sample records in $dest"
