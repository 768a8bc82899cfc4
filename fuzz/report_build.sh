#!/usr/bin/env bash
# Builds and runs the report template and expression fuzz target with clang and
# libFuzzer, outside the normal build. Usage: fuzz/report_build.sh [seconds] [extra libFuzzer arguments]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
out="${PBX_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
mkdir -p "$out/report_corpus"
cp -n "$here"/report_corpus/* "$out/report_corpus/" 2>/dev/null || true
core="$root/src/shared/core"
reports="$root/src/administration/reports/core"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Gui) \
  "$reports/expression.cpp" "$reports/reporttemplate.cpp" \
  "$core/numberformat.cpp" "$core/textutils.cpp" "$core/apperror.cpp" "$core/cp1251.cpp" \
  "$here/report_fuzz.cpp" $(pkg-config --libs Qt6Core Qt6Gui) -o "$out/report_fuzz"
cd "$out"
./report_fuzz -max_total_time="$seconds" -max_len=2048 -dict="$here/report.dict" "$@" report_corpus
