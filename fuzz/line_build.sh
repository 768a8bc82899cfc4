#!/usr/bin/env bash
# Builds and runs the collector's line fuzz target (the line parser of every make, the
# serial and TCP line assembly) with clang and libFuzzer, outside the normal build.
# Usage: fuzz/line_build.sh [seconds] [extra libFuzzer arguments]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
out="${PBX_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
mkdir -p "$out/line_corpus"
cp -n "$here"/line_corpus/* "$out/line_corpus/" 2>/dev/null || true
core="$root/src/shared/core"
collection="$root/src/collection/core"
# shellcheck disable=SC2046
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" $(pkg-config --cflags Qt6Core Qt6Sql) \
  "$collection/lineparser.cpp" "$collection/lineassembly.cpp" "$collection/pbxtemplate.cpp" \
  "$core/sqltext.cpp" "$core/textutils.cpp" "$core/apperror.cpp" "$core/applog.cpp" "$core/cp1251.cpp" \
  "$here/line_fuzz.cpp" $(pkg-config --libs Qt6Core Qt6Sql) -o "$out/line_fuzz"
cd "$out"
./line_fuzz -max_total_time="$seconds" -max_len=1200 -dict="$here/line.dict" "$@" line_corpus
