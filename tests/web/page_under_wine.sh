#!/usr/bin/env bash
# The file the offline page makes runs: the page makes the fixture's
# archive (tests/web/page_test.mjs make), the stub extracts it under Wine
# through the e2e driver, with its password, and the extracted tree is the
# packed one. Where the session runs the stub's 64-bit twin, the page's
# archive goes behind the twin's stub instead of the 32-bit one it carries.
#
#   page_under_wine.sh SESSION_DIR WORK_DIR   (the environment of page_test.mjs)
set -euo pipefail
session="$1"
work="$2"
root="$QUORVEX_SOURCE_DIR"
source "$session/session.env"
if [[ -n "${QUORVEX_WINE_SKIPPED:-}" ]]; then echo "skipped: $QUORVEX_WINE_SKIPPED"; exit 0; fi
if [[ -n "${QUORVEX_WINE_UNAVAILABLE:-}" ]]; then echo "no Wine runs: $QUORVEX_WINE_UNAVAILABLE" >&2; exit 1; fi

rm -rf "$work" && mkdir -p "$work/run"
archive="$work/page.exe"
node "$root/tests/web/page_test.mjs" make "$archive"
stub="$QUORVEX_WINDOWS_BUILD/quorvex-stub.exe"
if ! cmp -s -n 25600 "$stub" "$archive"; then
  { cat "$stub"; tail -c +25601 "$archive"; } >"$archive.twin" && mv "$archive.twin" "$archive"
fi

winpath() { printf 'Z:%s' "${1//\//\\}"; }
events="$work/events.jsonl"
status=0
timeout 300 "$root/scripts/run-under-wine" --session "$session" wine "$QUORVEX_WINDOWS_BUILD/e2e-driver.exe" \
  "$(winpath "$archive")" --cwd "$(winpath "$work/run")" --dest 展開先 --password 'パス2024' --answer yes \
  --timeout-ms 120000 >"$events" 2>/dev/null || status=$?
# The driver's verdict is its last line, as for the Wine cases
# (tests/e2e/wine_run.cpp): a run it saw to its end counts whatever status
# Wine's process gave after it.
if [[ "$(tail -n 1 "$events")" != '{"event":"end"}' ]] || grep -q '"event":"error"' "$events"; then
  cat "$events"
  echo "the driver did not see the run to its end (status $status)" >&2
  exit 1
fi
diff -r "$archive.tree" "$work/run/展開先"
echo "extracted under Wine ($QUORVEX_STUB_LABEL): the page's tree"
