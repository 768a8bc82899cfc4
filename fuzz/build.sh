#!/usr/bin/env bash
# Builds and runs the formula fuzz target with clang and libFuzzer, outside the
# normal build. Usage: fuzz/build.sh [seconds] [extra libFuzzer arguments]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
out="${PBX_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
mkdir -p "$out/corpus"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/src/administration/rating/core/decimal.cpp" "$root/src/administration/rating/core/formula.cpp" \
  "$here/formula_fuzz.cpp" -o "$out/formula_fuzz"
cd "$out"
./formula_fuzz -max_total_time="$seconds" -max_len=512 -dict="$here/formula.dict" "$@" corpus
