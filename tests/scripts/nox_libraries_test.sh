#!/usr/bin/env bash
# The core-only programs (brenvik-nox, talvora-nox) run on a server without desktop
# libraries: none of them loads QtWidgets, QtGui or an X11/Wayland/OpenGL library.
#   nox_libraries_test.sh PROGRAM...
set -euo pipefail
if [[ $# -eq 0 ]]; then
  echo "usage: nox_libraries_test.sh PROGRAM..." >&2
  exit 2
fi
desktop='libQt6(Widgets|Gui|PrintSupport|Charts|OpenGL)\.|libX11|libxcb|libxkbcommon|libwayland|libGL|libEGL|libOpenGL'
status=0
for program in "$@"; do
  if ! libraries=$(ldd "$program"); then
    echo "FAIL $program: ldd could not read it" >&2
    status=1
    continue
  fi
  if ! grep -q 'libQt6Core\.' <<<"$libraries"; then
    echo "FAIL $program: not linked to QtCore dynamically, nothing to check" >&2
    status=1
    continue
  fi
  if found=$(grep -E "$desktop" <<<"$libraries"); then
    echo "FAIL $program loads desktop libraries:" >&2
    echo "$found" >&2
    status=1
  else
    echo "ok   $program"
  fi
done
exit $status
