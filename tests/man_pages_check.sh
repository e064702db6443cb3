#!/usr/bin/env bash
# Renders every manual page of the folder with every groff warning on; any
# warning (a bad macro, a line that cannot be broken, a missing font) fails.
# Usage: tests/man_pages_check.sh MAN_DIR
set -uo pipefail
command -v groff >/dev/null || { echo "needs groff (Debian: groff-base)" >&2; exit 77; }
status=0
pages=0
for page in "$1"/*.[1-9]; do
  [ -e "$page" ] || continue
  pages=$((pages + 1))
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
[ "$pages" -gt 0 ] || { echo "no manual pages in $1" >&2; exit 1; }
exit $status
