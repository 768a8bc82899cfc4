#!/usr/bin/env bash
# The core-only programs run on a server without desktop libraries. A program that only
# reads and writes data (brenvik-nox) loads no QtWidgets, QtGui or X11/Wayland/OpenGL
# library; a program that draws (talvora-nox, for `talvora report`) loads QtGui and what
# QtGui brings, but still no QtWidgets (nor the libraries on top of it).
#   nox_libraries_test.sh [--drawing PROGRAM]... PROGRAM...
set -euo pipefail
desktop='libQt6(Widgets|Gui|PrintSupport|Charts|OpenGL)\.|libX11|libxcb|libxkbcommon|libwayland|libGL|libEGL|libOpenGL'
widgets='libQt6(Widgets|PrintSupport|Charts|OpenGLWidgets)\.'
programs=()
patterns=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --drawing ]]; then
    if [[ $# -lt 2 ]]; then
      echo "usage: nox_libraries_test.sh [--drawing PROGRAM]... PROGRAM..." >&2
      exit 2
    fi
    programs+=("$2")
    patterns+=("$widgets")
    shift 2
  else
    programs+=("$1")
    patterns+=("$desktop")
    shift
  fi
done
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "usage: nox_libraries_test.sh [--drawing PROGRAM]... PROGRAM..." >&2
  exit 2
fi
status=0
for i in "${!programs[@]}"; do
  program=${programs[$i]}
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
  if found=$(grep -E "${patterns[$i]}" <<<"$libraries"); then
    echo "FAIL $program loads desktop libraries:" >&2
    echo "$found" >&2
    status=1
  else
    echo "ok   $program"
  fi
done
exit $status
