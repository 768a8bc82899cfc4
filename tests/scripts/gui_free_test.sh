#!/usr/bin/env bash
# Fails when one of the given programs loads QtWidgets or QtGui (directly or through
# another library): GUI-free programs and test binaries must run without them.
set -euo pipefail
status=0
for program in "$@"; do
  if [[ ! -x "$program" ]]; then
    echo "missing: $program"
    status=1
    continue
  fi
  gui=$(ldd "$program" | grep -oE 'libQt6(Widgets|Gui)\.so[^ ]*' | sort -u || true)
  if [[ -n "$gui" ]]; then
    echo "$(basename "$program") loads: $(echo "$gui" | tr '\n' ' ')"
    status=1
  fi
done
if [[ $status -eq 0 ]]; then echo "$# programs, none loads QtWidgets or QtGui"; fi
exit $status
