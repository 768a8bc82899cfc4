#!/usr/bin/env bash
# The tree's shape: every subsystem folder of src/ holds core/ (GUI-free libraries),
# window/ (Qt Widgets windows) and app/ (executables) and nothing else; a core/ file never
# includes a window/ file; tests/ mirrors src/.
# Usage: layout_test.sh SOURCE_DIR (the checkout's root).
set -euo pipefail
root=${1:?usage: layout_test.sh SOURCE_DIR}
cd "$root"
status=0
fail() {
  echo "$1"
  status=1
}

# The subsystems: the folders of src/, and those of the administration program, whose
# own app/ is the program itself.
subsystems=()
for dir in src/*/; do
  dir=${dir%/}
  if [[ $dir == src/administration ]]; then
    for sub in "$dir"/*/; do
      sub=${sub%/}
      [[ $sub == "$dir/app" ]] || subsystems+=("$sub")
    done
  else
    subsystems+=("$dir")
  fi
done

for sub in "${subsystems[@]}"; do
  [[ -d $sub/core || -d $sub/window || -d $sub/app ]] || fail "$sub: neither core/, window/ nor app/"
  for entry in "$sub"/*; do
    name=${entry##*/}
    case $name in
    core | window | app | CMakeLists.txt) ;;
    *) fail "$entry: a subsystem holds only core/, window/, app/ and its CMakeLists.txt" ;;
    esac
  done
done

# A core/ file reaches no window: neither a window/ header nor a Qt Widgets one.
while IFS= read -r line; do
  fail "core includes a window: $line"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?window/|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets|QtCharts|QtPrintSupport)[/>]' \
  --include='*.h' --include='*.cpp' src | grep '/core/' || true)

# tests/ mirrors src/: every test folder but the shared support ones has its source folder.
while IFS= read -r dir; do
  rel=${dir#tests/}
  case $rel in
  support | support/* | scripts | scripts/* | cluster | tools | tools/*) continue ;;
  esac
  [[ -d src/$rel ]] || fail "$dir: no src/$rel to mirror"
done < <(find tests -mindepth 1 -type d | sort)

if [[ $status -eq 0 ]]; then echo "${#subsystems[@]} subsystems in core/, window/ and app/; no core file includes a window"; fi
exit $status
